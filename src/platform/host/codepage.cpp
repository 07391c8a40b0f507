#include "platform/host/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "util/text_encoding.h"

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

}  // namespace

void CodePage::SetEntry(unsigned char byte, char32_t codePoint) {
  Entry& entry = table_[byte];
  const std::size_t n = util::EncodeUtf8(codePoint, entry.bytes.data());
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
    const auto byte = static_cast<unsigned char>(b);
    page.SetEntry(byte, util::Windows1252CodePoint(byte));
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
      // Undefined in this page: the control or Latin-1 character of the byte's own number.
      entry.length =
          static_cast<std::uint8_t>(util::EncodeUtf8(static_cast<char32_t>(b), entry.bytes.data()));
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

bool CodePage::AsIs(std::string_view bytes) const {
  if (!asciiAsIs_) return false;
  // Eight bytes at a time: whether any byte has its high bit set.
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  std::uint64_t high = 0;
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    high |= word;
  }
  for (; left > 0; ++p, --left)
    high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080u) == 0;
}

std::string_view CodePage::Utf8(std::string_view bytes, std::string& buffer) const {
  if (AsIs(bytes)) return bytes;
  buffer.clear();
  AppendUtf8(bytes, buffer);
  return buffer;
}

void CodePage::AppendUtf8(std::string_view bytes, std::string& out) const {
  if (AsIs(bytes)) {
    out.append(bytes);  // the common case: plain ASCII text
    return;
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
