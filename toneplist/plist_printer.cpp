/*
 * Builds the text of a TinyXML document in one buffer while Accept walks the tree and calls back
 * at its nodes. Entering an element writes its start tag and raises the depth, the nodes inside
 * append themselves at that depth, and leaving it lowers the depth again. Nothing resets the
 * buffer, so a printer serves one walk, and its text is complete only when that walk has ended.
 */
#include "toneplist/plist_printer.h"

#include "platform/xml_text.h"

namespace {
constexpr const char* kIndent = "    ";
}

void PlistPrinter::Indent() {
  for (int i = 0; i < depth_; ++i) buffer_ += kIndent;
}

bool PlistPrinter::VisitEnter(const TiXmlDocument&) { return true; }
bool PlistPrinter::VisitExit(const TiXmlDocument&) { return true; }

bool PlistPrinter::VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute) {
  Indent();
  buffer_ += '<';
  buffer_ += element.ValueStr();
  for (const TiXmlAttribute* attribute = firstAttribute; attribute; attribute = attribute->Next()) {
    buffer_ += ' ';
    platform::XmlEscape(attribute->NameTStr(), &buffer_);
    // TinyXML quotes a value that holds a double quote with single quotes.
    const char quote = attribute->ValueStr().find('"') == std::string::npos ? '"' : '\'';
    buffer_ += '=';
    buffer_ += quote;
    platform::XmlEscape(attribute->ValueStr(), &buffer_);
    buffer_ += quote;
  }
  const TiXmlNode* first = element.FirstChild();
  if (!first) {
    // Property list readers take no empty key in the short form.
    buffer_ += element.ValueStr() == "key" ? "></key>" : " />";
    LineBreak();
  } else {
    buffer_ += '>';
    // One flag is enough, with no stack: it is set only for an element without child elements, so
    // no other element can open before VisitExit clears it.
    if (!element.FirstChildElement()) {
      inline_ = true;
    } else {
      LineBreak();
    }
  }
  // Raised for a childless element too, because VisitExit is also called for it and lowers the
  // depth before it returns early.
  ++depth_;
  return true;
}

bool PlistPrinter::VisitExit(const TiXmlElement& element) {
  --depth_;
  if (!element.FirstChild()) return true;
  if (inline_) {
    inline_ = false;
  } else {
    Indent();
  }
  buffer_ += "</";
  buffer_ += element.ValueStr();
  buffer_ += '>';
  LineBreak();
  return true;
}

bool PlistPrinter::Visit(const TiXmlDeclaration& declaration) {
  Indent();
  buffer_ += "<?xml ";
  const struct {
    const char* name;
    const char* value;
  } fields[] = {{"version", declaration.Version()},
                {"encoding", declaration.Encoding()},
                {"standalone", declaration.Standalone()}};
  for (const auto& field : fields) {
    // A field that is null or empty is left out: a declaration with just a version of 1.0 prints
    // version="1.0" and no encoding or standalone.
    if (!field.value || !*field.value) continue;
    buffer_ += field.name;
    buffer_ += "=\"";
    platform::XmlEscape(field.value, &buffer_);
    buffer_ += "\" ";
  }
  buffer_ += "?>";
  LineBreak();
  return true;
}

bool PlistPrinter::Visit(const TiXmlText& text) {
  if (!inline_) Indent();
  // References are not decoded inside a CDATA section, so escaping here would change the text.
  if (text.CDATA()) {
    buffer_ += "<![CDATA[";
    buffer_ += text.ValueStr();
    buffer_ += "]]>";
  } else {
    platform::XmlEscape(text.ValueStr(), &buffer_);
  }
  if (!inline_) LineBreak();
  return true;
}

bool PlistPrinter::Visit(const TiXmlComment& comment) {
  if (!inline_) Indent();
  buffer_ += "<!--";
  buffer_ += comment.ValueStr();
  buffer_ += "-->";
  if (!inline_) LineBreak();
  return true;
}

bool PlistPrinter::Visit(const TiXmlUnknown& unknown) {
  if (!inline_) Indent();
  buffer_ += '<';
  buffer_ += unknown.ValueStr();
  buffer_ += '>';
  if (!inline_) LineBreak();
  return true;
}
