#include "platform/host/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace wl::host {
namespace {

// Owns one iconv descriptor; iconv_open reports failure with (iconv_t)-1.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// U+0080 to U+00FF in UTF-8: the control or Latin-1 character with the byte's own number.
std::size_t SameNumberUtf8(unsigned char byte, char* out) {
  if (byte < 0x80) {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  out[0] = static_cast<char>(0xC0 | (byte >> 6));
  out[1] = static_cast<char>(0x80 | (byte & 0x3F));
  return 2;
}

// Windows-1252 at 0x80 to 0x9F; 0 marks the five bytes it leaves undefined. Every other byte
// is the character of the same number.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

void CodePage::SetEntry(unsigned char byte, char32_t codePoint) {
  Entry& entry = table_[byte];
  char* out = entry.bytes.data();
  std::size_t n;
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    n = 1;
  } else if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    n = 2;
  } else {
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    n = 3;
  }
  entry.length = static_cast<std::uint8_t>(n);
  if (n > longest_) longest_ = n;
}

void CodePage::FinishTable() {
  asciiAsIs_ = true;
  for (int b = 0; b < 0x80; ++b) {
    const Entry& entry = table_[static_cast<std::size_t>(b)];
    if (entry.length != 1 || entry.bytes[0] != static_cast<char>(b)) asciiAsIs_ = false;
  }
}

CodePage CodePage::Windows1252() {
  CodePage page;
  page.name_ = std::string(kDefaultName);
  for (int b = 0; b < 256; ++b) {
    char32_t high = (b >= 0x80 && b < 0xA0) ? kWindows1252High[b - 0x80] : 0;
    page.SetEntry(static_cast<unsigned char>(b), high != 0 ? high : static_cast<char32_t>(b));
  }
  page.FinishTable();
  return page;
}

OpenedCodePage CodePage::Open(std::string_view name) {
  std::string nameText(name);
  // iconv reads the empty name as "the locale's charset"; the old files' page is never implied.
  if (nameText.empty()) return {std::nullopt, "no code page named"};
  Iconv cd("UTF-8", nameText.c_str());
  if (!cd.ok()) return {std::nullopt, "unknown code page \"" + nameText + "\""};

  CodePage page;
  page.name_ = nameText;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char* inPtr = &in;
    std::size_t inLeft = 1;
    Entry& entry = page.table_[static_cast<std::size_t>(b)];
    char* outPtr = entry.bytes.data();
    std::size_t outLeft = entry.bytes.size();
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);  // start every byte from the initial state
    std::size_t rc = iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft);
    if (rc == static_cast<std::size_t>(-1)) {
      if (errno != EILSEQ) {
        // EINVAL: the byte only begins a character; E2BIG: one byte, more than one character.
        return {std::nullopt, "\"" + nameText + "\" is not a single-byte code page"};
      }
      entry.length = static_cast<std::uint8_t>(
          SameNumberUtf8(static_cast<unsigned char>(b), entry.bytes.data()));
    } else {
      entry.length = static_cast<std::uint8_t>(entry.bytes.size() - outLeft);
      if (entry.length == 0) {
        // Consumed without output (a shift byte of a stateful encoding): no single-byte page.
        return {std::nullopt, "\"" + nameText + "\" is not a single-byte code page"};
      }
    }
    if (entry.length > page.longest_) page.longest_ = entry.length;
  }
  page.FinishTable();
  return {std::move(page), {}};
}

void CodePage::AppendUtf8(std::string_view bytes, std::string& out) const {
  if (asciiAsIs_) {
    unsigned char high = 0;
    for (char c : bytes)
      high |= static_cast<unsigned char>(c);
    if (high < 0x80) {
      out.append(bytes);  // the common case: plain ASCII text
      return;
    }
  }
  std::size_t start = out.size();
  out.resize(start + bytes.size() * longest_);
  char* p = out.data() + start;
  for (char c : bytes) {
    const Entry& entry = table_[static_cast<unsigned char>(c)];
    std::memcpy(p, entry.bytes.data(), entry.length);
    p += entry.length;
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

std::string CodePage::ToUtf8(std::string_view bytes) const {
  std::string out;
  AppendUtf8(bytes, out);
  return out;
}

}  // namespace wl::host
