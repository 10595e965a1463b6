#include "toneplist/plist_printer.h"

#include <cstdio>

namespace {
constexpr const char* kIndent = "    ";
}

void PlistPrinter::Encode(const std::string& text, std::string* out) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      case '"':
        *out += "&quot;";
        break;
      case '\'':
        *out += "&apos;";
        break;
      default:
        if (c < 32) {
          char ref[8];
          std::snprintf(ref, sizeof ref, "&#x%02X;", static_cast<unsigned>(c));
          *out += ref;
        } else {
          *out += ch;
        }
    }
  }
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
    Encode(attribute->NameTStr(), &buffer_);
    // TinyXML quotes a value that holds a double quote with single quotes.
    const char quote = attribute->ValueStr().find('"') == std::string::npos ? '"' : '\'';
    buffer_ += '=';
    buffer_ += quote;
    Encode(attribute->ValueStr(), &buffer_);
    buffer_ += quote;
  }
  const TiXmlNode* first = element.FirstChild();
  if (!first) {
    buffer_ += " />";
    LineBreak();
  } else {
    buffer_ += '>';
    if (first->ToText() && element.LastChild() == first && !first->ToText()->CDATA()) {
      simpleText_ = true;
    } else {
      LineBreak();
    }
  }
  ++depth_;
  return true;
}

bool PlistPrinter::VisitExit(const TiXmlElement& element) {
  --depth_;
  if (!element.FirstChild()) return true;
  if (simpleText_) {
    simpleText_ = false;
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
    if (!field.value || !*field.value) continue;
    buffer_ += field.name;
    buffer_ += "=\"";
    Encode(field.value, &buffer_);
    buffer_ += "\" ";
  }
  buffer_ += "?>";
  LineBreak();
  return true;
}

bool PlistPrinter::Visit(const TiXmlText& text) {
  if (text.CDATA()) {
    Indent();
    buffer_ += "<![CDATA[";
    buffer_ += text.ValueStr();
    buffer_ += "]]>";
    LineBreak();
  } else if (simpleText_) {
    Encode(text.ValueStr(), &buffer_);
  } else {
    Indent();
    Encode(text.ValueStr(), &buffer_);
    LineBreak();
  }
  return true;
}

bool PlistPrinter::Visit(const TiXmlComment& comment) {
  Indent();
  buffer_ += "<!--";
  buffer_ += comment.ValueStr();
  buffer_ += "-->";
  LineBreak();
  return true;
}

bool PlistPrinter::Visit(const TiXmlUnknown& unknown) {
  Indent();
  buffer_ += '<';
  buffer_ += unknown.ValueStr();
  buffer_ += '>';
  LineBreak();
  return true;
}
