#include "toneplist/binary_plist.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kTrailerBytes = 32;
// A marker's low four bits hold a count, or this value when the count follows as an integer.
constexpr unsigned kCountFollows = 0xF;

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct MallocFree {
  void operator()(void* block) const { std::free(block); }
};
using CText = std::unique_ptr<char, MallocFree>;

// A big-endian number of `bytes` bytes at `at`; the caller made sure they are there.
std::uint64_t ReadBigEndian(const unsigned char* at, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value = (value << 8) | at[i];
  return value;
}

// The layout of a binary list, walked without libplist: every reference in range, and the tree
// that libplist would build from it (each reference to a shared object is read again) within
// the limits.
class BinaryShape {
 public:
  explicit BinaryShape(std::string_view data)
      : data_(reinterpret_cast<const unsigned char*>(data.data())), size_(data.size()) {}

  bool Within(int maxNesting, std::size_t maxNodes) {
    if (size_ < kBinaryPlistMagic.size() + 1 + kTrailerBytes) return false;
    const unsigned char* trailer = data_ + size_ - kTrailerBytes;
    offsetBytes_ = trailer[6];
    refBytes_ = trailer[7];
    objects_ = ReadBigEndian(trailer + 8, 8);
    const std::uint64_t top = ReadBigEndian(trailer + 16, 8);
    tableAt_ = ReadBigEndian(trailer + 24, 8);
    if (offsetBytes_ < 1 || offsetBytes_ > 8 || refBytes_ < 1 || refBytes_ > 8) return false;
    if (objects_ == 0 || top >= objects_) return false;
    const std::uint64_t objectsEnd = size_ - kTrailerBytes;
    if (tableAt_ < kBinaryPlistMagic.size() || tableAt_ > objectsEnd) return false;
    if (objects_ > (objectsEnd - tableAt_) / offsetBytes_) return false;

    // Depth first, with a stack of our own: the walk itself must not recurse.
    std::vector<std::pair<std::uint64_t, int>> pending{{top, 1}};
    std::size_t nodes = 0;
    while (!pending.empty()) {
      const auto [object, depth] = pending.back();
      pending.pop_back();
      if (++nodes > maxNodes || depth > maxNesting) return false;
      std::uint64_t refsAt = 0, refs = 0;
      // Every value waiting counts as one: the stack never outgrows the limit.
      if (!Children(object, &refsAt, &refs) || refs > maxNodes - nodes - pending.size()) return false;
      for (std::uint64_t i = 0; i < refs; ++i) {
        const std::uint64_t child = ReadBigEndian(data_ + refsAt + i * refBytes_, refBytes_);
        if (child >= objects_) return false;
        pending.emplace_back(child, depth + 1);
      }
    }
    return true;
  }

 private:
  // Where the references of a container start and how many there are (0 for any other value).
  bool Children(std::uint64_t object, std::uint64_t* refsAt, std::uint64_t* refs) const {
    const std::uint64_t at = ReadBigEndian(data_ + tableAt_ + object * offsetBytes_, offsetBytes_);
    if (at < kBinaryPlistMagic.size() || at >= tableAt_) return false;
    const unsigned marker = data_[at];
    const unsigned type = marker >> 4;
    *refs = 0;
    // Arrays, ordered sets and sets hold one reference per value, dicts a key's and a value's.
    const std::uint64_t perEntry = type == 0xA || type == 0xB || type == 0xC ? 1 : type == 0xD ? 2 : 0;
    if (perEntry == 0) return true;
    std::uint64_t count = marker & 0xF;
    std::uint64_t next = at + 1;
    if (count == kCountFollows) {
      if (next >= tableAt_ || (data_[next] >> 4) != 0x1) return false;
      const std::uint64_t bytes = std::uint64_t{1} << (data_[next] & 0xF);
      if (bytes > 8 || next + 1 + bytes > tableAt_) return false;
      count = ReadBigEndian(data_ + next + 1, static_cast<std::size_t>(bytes));
      next += 1 + bytes;
    }
    if (count > (tableAt_ - next) / (perEntry * refBytes_)) return false;
    *refsAt = next;
    *refs = count * perEntry;
    return true;
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t offsetBytes_ = 0;
  std::size_t refBytes_ = 0;
  std::uint64_t objects_ = 0;
  std::uint64_t tableAt_ = 0;
};

std::string TextOf(plist_t node, void (*get)(plist_t, char**)) {
  char* raw = nullptr;
  get(node, &raw);
  CText text(raw);
  return text ? std::string(text.get()) : std::string();
}

// A number of both nodes, read with `get`, compared bit for bit.
template <class T>
bool SameNumber(plist_t a, plist_t b, void (*get)(plist_t, T*)) {
  T x{}, y{};
  get(a, &x);
  get(b, &y);
  return std::memcmp(&x, &y, sizeof x) == 0;
}

bool SameNode(plist_t a, plist_t b) {
  const plist_type type = plist_get_node_type(a);
  if (type != plist_get_node_type(b)) return false;
  switch (type) {
    case PLIST_BOOLEAN:
      return SameNumber(a, b, plist_get_bool_val);
    case PLIST_UINT:
      return SameNumber(a, b, plist_get_uint_val);
    case PLIST_UID:
      return SameNumber(a, b, plist_get_uid_val);
    case PLIST_REAL:
      return SameNumber(a, b, plist_get_real_val);
    case PLIST_DATE: {
      std::int32_t xs = 0, xu = 0, ys = 0, yu = 0;
      plist_get_date_val(a, &xs, &xu);
      plist_get_date_val(b, &ys, &yu);
      return xs == ys && xu == yu;
    }
    case PLIST_STRING:
      return TextOf(a, plist_get_string_val) == TextOf(b, plist_get_string_val);
    case PLIST_KEY:
      return TextOf(a, plist_get_key_val) == TextOf(b, plist_get_key_val);
    case PLIST_DATA: {
      char* x = nullptr;
      char* y = nullptr;
      std::uint64_t xn = 0, yn = 0;
      plist_get_data_val(a, &x, &xn);
      CText xOwned(x);
      plist_get_data_val(b, &y, &yn);
      CText yOwned(y);
      return xn == yn && (xn == 0 || std::memcmp(x, y, static_cast<std::size_t>(xn)) == 0);
    }
    case PLIST_ARRAY: {
      const std::uint32_t n = plist_array_get_size(a);
      if (n != plist_array_get_size(b)) return false;
      for (std::uint32_t i = 0; i < n; ++i)
        if (!SameNode(plist_array_get_item(a, i), plist_array_get_item(b, i))) return false;
      return true;
    }
    case PLIST_DICT: {
      if (plist_dict_get_size(a) != plist_dict_get_size(b)) return false;
      plist_dict_iter x = nullptr, y = nullptr;
      plist_dict_new_iter(a, &x);
      CText xIter(static_cast<char*>(x));
      plist_dict_new_iter(b, &y);
      CText yIter(static_cast<char*>(y));
      for (;;) {
        char* xKey = nullptr;
        char* yKey = nullptr;
        plist_t xValue = nullptr, yValue = nullptr;
        plist_dict_next_item(a, x, &xKey, &xValue);
        CText xKeyOwned(xKey);
        plist_dict_next_item(b, y, &yKey, &yValue);
        CText yKeyOwned(yKey);
        if (!xKey || !yKey) return !xKey && !yKey;
        if (std::strcmp(xKey, yKey) != 0 || !SameNode(xValue, yValue)) return false;
      }
    }
    default:
      return true;  // PLIST_NONE: nothing to compare
  }
}

// libplist breaks the base64 text of a data value over indented lines. Its white space means
// nothing, but the list module keeps every text as it stands, and its printer writes that white
// space as character references, which libplist's reader takes for base64 digits. Only libplist's
// own output passes here, where "<data>" can only be a tag: a text's "<" is escaped.
void JoinDataLines(std::string* xml) {
  constexpr std::string_view kOpen = "<data>", kClose = "</data>";
  std::size_t at = 0;
  while ((at = xml->find(kOpen, at)) != std::string::npos) {
    const std::size_t start = at + kOpen.size();
    const std::size_t end = xml->find(kClose, start);
    if (end == std::string::npos) return;
    std::size_t out = start;
    for (std::size_t i = start; i < end; ++i) {
      const char c = (*xml)[i];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') (*xml)[out++] = c;
    }
    xml->erase(out, end - out);
    at = out + kClose.size();
  }
}

// libplist writes a text's carriage return as it stands, which every XML reader turns into a
// line feed; as a reference it stays what it is. In libplist's output one occurs only in a text.
void KeepCarriageReturns(std::string* xml) {
  if (xml->find('\r') == std::string::npos) return;
  std::string kept;
  kept.reserve(xml->size() + 64);
  for (char c : *xml) {
    if (c == '\r')
      kept += "&#13;";
    else
      kept += c;
  }
  xml->swap(kept);
}

PlistPtr FromBinary(std::string_view binary) {
  if (binary.size() > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  plist_t root = nullptr;
  plist_from_bin(binary.data(), static_cast<std::uint32_t>(binary.size()), &root);
  return PlistPtr(root);
}

PlistPtr FromXml(std::string_view xml) {
  if (xml.size() > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  plist_t root = nullptr;
  plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
  return PlistPtr(root);
}

// One of libplist's printers (XML or binary) into `out`, with its buffer given back.
bool Print(plist_t root, void (*print)(plist_t, char**, std::uint32_t*), void (*release)(char*),
           std::string* out) {
  char* raw = nullptr;
  std::uint32_t length = 0;
  print(root, &raw, &length);
  if (!raw) return false;
  out->assign(raw, length);
  release(raw);
  return !out->empty();
}

}  // namespace

bool IsBinaryPlist(std::string_view data) { return data.starts_with(kBinaryPlistMagic); }

bool BinaryPlistToXml(std::string_view binary, int maxNesting, std::size_t maxNodes, std::string* xml) {
  if (!IsBinaryPlist(binary) || !BinaryShape(binary).Within(maxNesting, maxNodes)) return false;
  PlistPtr root = FromBinary(binary);
  if (!root || !Print(root.get(), plist_to_xml, plist_to_xml_free, xml)) return false;
  JoinDataLines(xml);
  KeepCarriageReturns(xml);
  return true;
}

bool XmlPlistToBinary(std::string_view xml, std::string* binary) {
  PlistPtr root = FromXml(xml);
  if (!root || !Print(root.get(), plist_to_bin, plist_to_bin_free, binary)) return false;
  PlistPtr again = FromBinary(*binary);
  return again && SameNode(root.get(), again.get());
}

bool SamePlistValues(std::string_view binary, int maxNesting, std::size_t maxNodes, std::string_view xml) {
  if (!IsBinaryPlist(binary) || !BinaryShape(binary).Within(maxNesting, maxNodes)) return false;
  PlistPtr fromBinary = FromBinary(binary);
  PlistPtr fromXml = FromXml(xml);
  return fromBinary && fromXml && SameNode(fromBinary.get(), fromXml.get());
}
