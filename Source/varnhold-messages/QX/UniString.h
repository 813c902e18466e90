// QX::UniString: Unicode text with value semantics, held as UTF-8.
//
// Every UniString holds valid UTF-8: text from outside is validated when it is converted (character code
// QXCharCodeUTF8) or checked to be 7-bit ASCII (QXCharCodeASCII). Text that is already known to be valid
// (parsed JSON, strings checked by a typed channel) enters through FromValidUTF8 without a second check.
//
//   QX::UniString name("service");
//   QX::UniString type = QX::UniString::Printf("%T+%s", name.ToPrintf(), "json");  // "service+json"
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/QXCharCode.h"

namespace QX {

class UniString;

// One argument of UniString::Printf; built implicitly from the supported argument types.
class VARNHOLD_EXPORT PrintfArgument final {
public:
    enum class Kind { Text, UniText, Signed, Unsigned };

    PrintfArgument(const char* text) noexcept : kind_(Kind::Text), text_(text) {}
    PrintfArgument(const UniString& text) noexcept : kind_(Kind::UniText), uniText_(&text) {}
    PrintfArgument(int value) noexcept : kind_(Kind::Signed), signed_(value) {}
    PrintfArgument(long value) noexcept : kind_(Kind::Signed), signed_(value) {}
    PrintfArgument(long long value) noexcept : kind_(Kind::Signed), signed_(value) {}
    PrintfArgument(unsigned int value) noexcept : kind_(Kind::Unsigned), unsigned_(value) {}
    PrintfArgument(unsigned long value) noexcept : kind_(Kind::Unsigned), unsigned_(value) {}
    PrintfArgument(unsigned long long value) noexcept : kind_(Kind::Unsigned), unsigned_(value) {}

    Kind GetKind() const noexcept { return kind_; }
    const char* GetText() const noexcept { return text_; }
    const UniString& GetUniText() const noexcept { return *uniText_; }
    long long GetSigned() const noexcept { return signed_; }
    unsigned long long GetUnsigned() const noexcept { return unsigned_; }

private:
    Kind kind_;
    union {
        const char* text_;
        const UniString* uniText_;
        long long signed_;
        unsigned long long unsigned_;
    };
};

class VARNHOLD_EXPORT UniString final {
public:
    UniString() noexcept = default;

    // Converts zero-terminated 8-bit text. A null pointer gives the empty text.
    // Throws QX::IllegalArgumentException (-50) when the text is not valid in the character code.
    UniString(const char* text, QXCharCode code = QXCharCodeUTF8);
    // Converts `length` bytes of 8-bit text; embedded NUL characters are kept. Same checks.
    UniString(const char* text, std::size_t length, QXCharCode code = QXCharCodeUTF8);
    explicit UniString(std::string_view text, QXCharCode code = QXCharCodeUTF8);

    UniString(const UniString&) = default;
    UniString(UniString&&) noexcept = default;
    UniString& operator=(const UniString&) = default;
    UniString& operator=(UniString&&) noexcept = default;
    ~UniString() = default;

    // Adopts text that the caller has already validated as UTF-8 (no check).
    static UniString FromValidUTF8(std::string_view text) { return UniString(std::string(text), Trusted{}); }
    static UniString FromValidUTF8(std::string&& text) noexcept {
        return UniString(std::move(text), Trusted{});
    }
    static UniString FromValidUTF8(const char* text) { return FromValidUTF8(std::string_view(text)); }
    // Replaces the text by `text`, which the caller has already validated as UTF-8 (no check), in the
    // storage the string holds when it is large enough. If memory runs out the string is unchanged.
    void AssignValidUTF8(std::string_view text) { text_.assign(text.data(), text.size()); }
    // Converts UTF-8 that may be damaged: every invalid sequence becomes U+FFFD. Never throws for the text.
    static UniString FromUTF8Lossy(std::string_view text);

    // Formats `format` with the arguments: %s takes 8-bit text (const char*), %T a UniString (pass
    // `text.ToPrintf()` or the UniString itself), %d and %i a signed, %u an unsigned integer, %% a percent
    // sign. Throws QX::IllegalArgumentException (-50) when a directive has no argument or the wrong kind,
    // when arguments are left over, or for an unknown directive; it never reads past its arguments.
    template <class... Arguments>
    static UniString Printf(const char* format, const Arguments&... arguments) {
        const PrintfArgument list[] = {PrintfArgument(arguments)..., PrintfArgument(0)};
        return Format(format, list, sizeof...(Arguments));
    }
    static UniString Format(const char* format, const PrintfArgument* arguments, std::size_t count);

    const UniString& ToPrintf() const noexcept { return *this; }

    bool IsEmpty() const noexcept { return text_.empty(); }
    // Size in bytes of the UTF-8 form.
    std::size_t GetSize() const noexcept { return text_.size(); }
    // Number of Unicode code points.
    std::size_t GetLength() const noexcept;

    // The UTF-8 bytes, zero-terminated.
    const char* GetUTF8() const noexcept { return text_.c_str(); }
    std::string_view ToStringView() const noexcept { return text_; }
    const std::string& ToStdString() const noexcept { return text_; }
    // 8-bit text in the character code. Throws QX::IllegalArgumentException (-50) when the text cannot be
    // expressed in it (anything beyond 7-bit ASCII for QXCharCodeASCII).
    std::string ToCStr(QXCharCode code = QXCharCodeUTF8) const;

    UniString& operator+=(const UniString& other) {
        text_ += other.text_;
        return *this;
    }
    friend UniString operator+(const UniString& left, const UniString& right) {
        UniString result(left);
        result += right;
        return result;
    }

    bool operator==(const UniString& other) const noexcept { return text_ == other.text_; }
    bool operator==(const char* other) const noexcept { return other != nullptr && text_ == other; }
    // Compares with UTF-8 bytes, std::string included; bytes that are not valid UTF-8 are never equal.
    bool operator==(std::string_view other) const noexcept { return text_ == other; }
    std::strong_ordering operator<=>(const UniString& other) const noexcept { return text_ <=> other.text_; }

    void Swap(UniString& other) noexcept { text_.swap(other.text_); }
    std::size_t Hash() const noexcept { return std::hash<std::string>()(text_); }

private:
    struct Trusted {};
    UniString(std::string&& text, Trusted) noexcept : text_(std::move(text)) {}

    std::string text_;
};

// Writes the UTF-8 bytes, as they are, to `stream`.
VARNHOLD_EXPORT std::ostream& operator<<(std::ostream& stream, const UniString& text);

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
VARNHOLD_EXPORT bool IsValidUTF8(const char* data, std::size_t size) noexcept;

}  // namespace QX

template <>
struct std::hash<QX::UniString> {
    std::size_t operator()(const QX::UniString& text) const noexcept { return text.Hash(); }
};
