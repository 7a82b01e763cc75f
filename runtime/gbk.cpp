/*
 * Decodes GBK to UTF-8 with iconv, opening a converter for each call, which Converter closes
 * again. Output is collected in 256-byte chunks. Each invalid or truncated sequence adds one
 * U+FFFD and skips one byte. If iconv_open fails, ASCII bytes pass through and every other byte
 * becomes U+FFFD.
 */
#include "runtime/gbk.h"

#include <iconv.h>

#include <cerrno>

namespace viewer {
namespace {

// U+FFFD encoded as UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

class Converter {
public:
    Converter() : cd_(iconv_open("UTF-8", "GBK")) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open signals failure with (iconv_t)-1.
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

std::string gbk_to_utf8(std::string_view gbk) {
    std::string out;
    Converter converter;
    if (!converter.valid()) {
        // For example 'A' followed by two high bytes gives 'A' and two U+FFFD.
        for (char c : gbk) out += static_cast<unsigned char>(c) < 0x80 ? std::string_view(&c, 1) : kReplacement;
        return out;
    }
    // iconv's signature takes char**; it only reads the input.
    char* in = const_cast<char*>(gbk.data());
    std::size_t in_left = gbk.size();
    char buffer[256];
    while (in_left > 0) {
        char* dst = buffer;
        std::size_t dst_left = sizeof buffer;
        const std::size_t result = iconv(converter.get(), &in, &in_left, &dst, &dst_left);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        // E2BIG only means the buffer filled; the chunk is kept and the loop goes on with an empty
        // buffer.
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An invalid or truncated sequence: mark it and go on after its first byte.
            out += kReplacement;
            ++in;
            --in_left;
        }
    }
    return out;
}

}  // namespace viewer
