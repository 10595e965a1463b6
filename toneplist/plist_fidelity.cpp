#include "toneplist/plist_fidelity.h"

#include <tinyxml.h>

#include <string>
#include <vector>

#include "platform/xml_text.h"

namespace {

struct Leaf {
  std::string_view name;
  std::string text;
  bool blank = true;  // the text is raw white space only
};

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsBlank(std::string_view text) {
  for (char c : text)
    if (!IsBlankChar(c)) return false;
  return true;
}

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool QuotesBalanced(std::string_view text) {
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    }
  }
  return quote == 0;
}

// Decodes one entity at text[0] == '&' into `out`; the length read, or 0 when it is not one
// of XML's five entities or a character reference to a character XML allows.
std::size_t DecodeEntity(std::string_view text, std::string* out) {
  static const struct {
    std::string_view name;
    char value;
  } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& entity : kNamed) {
    if (text.starts_with(entity.name)) {
      *out += entity.value;
      return entity.name.size();
    }
  }
  if (!text.starts_with("&#")) return 0;
  const bool hex = text.size() > 2 && text[2] == 'x';
  std::size_t i = hex ? 3 : 2;
  const std::size_t first = i;
  char32_t code = 0;
  for (; i < text.size() && text[i] != ';'; ++i) {
    if (i - first >= 8) return 0;  // far above U+10FFFF
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return 0;
    code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
  }
  if (i == first || i >= text.size() || !platform::IsXmlChar(code)) return 0;
  AppendUtf8(out, code);
  return i + 1;
}

// The texts of the elements without child elements, in document order, as an XML reader
// takes them from `text`: character data and CDATA sections joined, comments left out.
// False on markup this reading does not follow, on unknown entities and on an element that
// mixes child elements with text.
bool ReadLeaves(std::string_view text, std::vector<Leaf>* leaves) {
  std::vector<Leaf> open;
  std::vector<bool> hasChildren;
  bool rootDone = false;  // the root element has been closed
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      std::size_t end = text.find('<', i);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view run = text.substr(i, end - i);
      if (open.empty()) {
        if (!IsBlank(run)) return false;  // text outside the root
      } else {
        Leaf& top = open.back();
        for (std::size_t k = 0; k < run.size();) {
          if (run[k] == '&') {
            const std::size_t used = DecodeEntity(run.substr(k), &top.text);
            if (used == 0) return false;
            top.blank = false;
            k += used;
          } else {
            if (!IsBlankChar(run[k])) top.blank = false;
            top.text += run[k++];
          }
        }
      }
      i = end;
      continue;
    }
    const std::string_view rest = text.substr(i);
    std::size_t close;
    if (rest.starts_with("<!--")) {
      close = text.find("-->", i + 4);
      if (close == std::string_view::npos) return false;
      i = close + 3;
    } else if (rest.starts_with("<![CDATA[")) {
      close = text.find("]]>", i + 9);
      if (close == std::string_view::npos || open.empty()) return false;
      open.back().text += text.substr(i + 9, close - i - 9);
      open.back().blank = false;
      i = close + 3;
    } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
      // TinyXML ends a declaration or document type at the first ">", readers that follow
      // quotes at the first one outside them: both must agree.
      // Declarations and document types belong before the root element: readers differ on
      // what they make of one anywhere else. A declaration not closed by "?>" at that ">"
      // runs on, for other readers, to the next "?>".
      if (!open.empty() || rootDone) return false;
      close = text.find('>', i + 2);
      if (close == std::string_view::npos || !QuotesBalanced(text.substr(i, close - i))) return false;
      if (rest.starts_with("<?") && text[close - 1] != '?') return false;
      i = close + 1;
    } else if (rest.starts_with("</")) {
      close = text.find('>', i + 2);
      if (close == std::string_view::npos || open.empty()) return false;
      if (hasChildren.back()) {
        if (!open.back().blank) return false;  // mixed content
      } else {
        leaves->push_back(std::move(open.back()));
      }
      open.pop_back();
      hasChildren.pop_back();
      rootDone = open.empty();
      i = close + 1;
    } else {
      std::size_t j = i + 1;
      while (j < text.size() && !IsBlankChar(text[j]) && text[j] != '/' && text[j] != '>') ++j;
      const std::string_view name = text.substr(i + 1, j - i - 1);
      char quote = 0;
      for (; j < text.size(); ++j) {
        const char c = text[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (j >= text.size() || (open.empty() && rootDone)) return false;  // one root element only
      if (!hasChildren.empty()) hasChildren.back() = true;
      if (text[j - 1] == '/') {
        leaves->push_back({name, {}, true});
        rootDone = open.empty();
      } else {
        open.push_back({name, {}, true});
        hasChildren.push_back(false);
      }
      i = j + 1;
    }
  }
  return open.empty();
}

// What TinyXML holds for the same leaves, and whether all its texts can be written.
bool DocumentLeaves(const TiXmlNode* node, std::vector<const TiXmlElement*>* leaves) {
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
    if (const TiXmlText* text = child->ToText()) {
      if (!platform::IsXmlText(text->ValueStr())) return false;
    } else if (const TiXmlElement* element = child->ToElement()) {
      for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (!platform::IsXmlText(a->NameTStr()) || !platform::IsXmlText(a->ValueStr())) return false;
      }
      if (!element->FirstChildElement()) leaves->push_back(element);
      if (!DocumentLeaves(element, leaves)) return false;
    }
  }
  return true;
}

// Elements whose text is a value: white space in them counts.
bool HoldsText(std::string_view name) { return name == "key" || name == "string"; }
// Elements that hold elements: text in them would mix with the entries added to them.
bool HoldsElements(std::string_view name) { return name == "plist" || name == "dict" || name == "array"; }

}  // namespace

bool PrintsFaithfully(std::string_view text, const TiXmlDocument& document) {
  std::vector<Leaf> raw;
  std::vector<const TiXmlElement*> parsed;
  if (!ReadLeaves(text, &raw) || !DocumentLeaves(&document, &parsed)) return false;
  if (raw.size() != parsed.size()) return false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i].name != parsed[i]->ValueStr()) return false;
    if (!raw[i].blank && HoldsElements(raw[i].name)) return false;
    const char* own = parsed[i]->GetText();
    const std::string_view held = own ? own : "";
    if (raw[i].text == held) continue;
    // White space alone inside a container is layout, which TinyXML rightly drops.
    if (raw[i].blank && held.empty() && !HoldsText(raw[i].name)) continue;
    return false;
  }
  return true;
}
