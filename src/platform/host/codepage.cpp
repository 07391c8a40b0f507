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

}  // namespace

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
  return {std::move(page), {}};
}

void CodePage::AppendUtf8(std::string_view bytes, std::string& out) const {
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
