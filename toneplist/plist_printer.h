#pragma once

#include <tinyxml.h>

#include <string>

// Prints a document the way TinyXML's printer does: one node per line, four spaces per level,
// an element that holds only text on one line, "<x />" for an empty element. Unlike TinyXML's
// printer, every "&" is escaped (TinyXML passes a decoded "&#x" through as it stands, which
// turns a text into another one, or into broken markup, on the next load), and an element
// without child elements is printed on one line whatever it holds: a CDATA section or a
// comment inside a name on lines of their own would add the indentation to the name. An
// empty key is printed as "<key></key>", the only form property list readers take.
class PlistPrinter : public TiXmlVisitor {
 public:
  bool VisitEnter(const TiXmlDocument& document) override;
  bool VisitExit(const TiXmlDocument& document) override;
  bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute) override;
  bool VisitExit(const TiXmlElement& element) override;
  bool Visit(const TiXmlDeclaration& declaration) override;
  bool Visit(const TiXmlText& text) override;
  bool Visit(const TiXmlComment& comment) override;
  bool Visit(const TiXmlUnknown& unknown) override;

  const std::string& Str() const { return buffer_; }
  void Reserve(std::size_t bytes) { buffer_.reserve(bytes); }

 private:
  void Indent();
  void LineBreak() { buffer_ += '\n'; }

  std::string buffer_;
  int depth_ = 0;
  bool inline_ = false;  // inside an element without child elements
};
