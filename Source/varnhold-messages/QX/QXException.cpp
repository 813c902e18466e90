/*
 * Implements the root exception's constructors, copying, printing and the throw helpers declared
 * in PagedArray.h and Ref.h. The message and source constructors turn null pointers into empty
 * text through the two local helpers. A cause is kept as a heap clone with its dynamic type, so
 * copying an exception copies its whole cause chain. Clone and Raise here give a plain
 * QXException; classes built with QX_EXCEPTION_CLASS override both, and GetName too. Print walks
 * the cause chain, and operator<< forwards to it.
 */
#include "varnhold-messages/QX/QXException.h"

#include <ostream>

#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/IllegalReferenceException.h"
#include "varnhold-messages/QX/NullReferenceException.h"
#include "varnhold-messages/QX/PagedArray.h"
#include "varnhold-messages/QX/Ref.h"

namespace {

// A null tag gives an empty string, since building a std::string from a null pointer is undefined.
std::string SourceText(const char* sourceFile) {
    return sourceFile == nullptr ? std::string() : sourceFile;
}

// A null message gives an empty one instead of being read.
QX::UniString MessageText(const char* message) {
    return message == nullptr ? QX::UniString() : QX::UniString::FromUTF8Lossy(message);
}

}  // namespace

// The cause is cloned, so it keeps its dynamic type and outlives the caught object it was taken
// from.
QXException::QXException(const QX::UniString& message, const char* sourceFile, unsigned int line,
                         const QXException& cause, int errorCode)
    : message_(message),
      sourceFile_(SourceText(sourceFile)),
      line_(line),
      cause_(cause.Clone()),
      errorCode_(errorCode) {}

QXException::QXException(const QX::UniString& message, const char* sourceFile, unsigned int line,
                         int errorCode)
    : message_(message), sourceFile_(SourceText(sourceFile)), line_(line), errorCode_(errorCode) {}

QXException::QXException(const char* message, const char* sourceFile, unsigned int line,
                         const QXException& cause, int errorCode)
    : QXException(MessageText(message), sourceFile, line, cause, errorCode) {}

QXException::QXException(const char* message, const char* sourceFile, unsigned int line, int errorCode)
    : QXException(MessageText(message), sourceFile, line, errorCode) {}

// Each Clone copy-constructs, and that copy clones its own cause in turn, so the whole chain is
// copied.
QXException::QXException(const QXException& other)
    : std::exception(other),
      message_(other.message_),
      sourceFile_(other.sourceFile_),
      line_(other.line_),
      cause_(other.cause_ ? other.cause_->Clone() : nullptr),
      errorCode_(other.errorCode_) {}

// The moved-from exception is left without a cause.
QXException::QXException(QXException&& other) noexcept = default;

QXException& QXException::operator=(const QXException& other) {
    if (this != &other) {
        // The cause is cloned before any member changes, so a throwing Clone leaves this exception
        // as it was.
        std::unique_ptr<QXException> cause(other.cause_ ? other.cause_->Clone() : nullptr);
        message_ = other.message_;
        sourceFile_ = other.sourceFile_;
        line_ = other.line_;
        cause_ = std::move(cause);
        errorCode_ = other.errorCode_;
    }
    return *this;
}

QXException& QXException::operator=(QXException&& other) noexcept = default;

QXException::~QXException() = default;

const char* QXException::GetName() const noexcept {
    return "QXException";
}

QXException* QXException::Clone() const {
    return new QXException(*this);
}

void QXException::Raise() const {
    throw QXException(*this);
}

// An exception with one cause prints two lines, the second starting with "  caused by "; the loop
// stops at the first exception without a cause.
void QXException::Print(std::ostream& stream) const {
    const char* prefix = "";
    for (const QXException* e = this; e != nullptr; e = e->GetCause()) {
        stream << prefix << e->GetName() << ": " << e->GetMessage().ToStringView() << " ["
               << e->GetErrorCode() << "] (" << e->GetSourceFile() << ':' << e->GetLine() << ")\n";
        prefix = "  caused by ";
    }
}

std::ostream& operator<<(std::ostream& stream, const QXException& exception) {
    exception.Print(stream);
    return stream;
}

namespace QX {

// These helpers raise on behalf of their callers, so the exceptions carry the caller's line.

void ThrowNullReference(const char* sourceTag, QX::SourceLocation location) {
    throw NullReferenceException("Null reference.", sourceTag, location.line());
}

// RemoveLast on an empty array arrives here with index 0 and size 0.
void ThrowIllegalIndex(std::size_t index, std::size_t size, QX::SourceLocation location) {
    throw IllegalReferenceException(
        UniString::Printf("Invalid index: %u is not below the size %u.",
                          static_cast<unsigned long long>(index), static_cast<unsigned long long>(size)),
        "QX/PagedArray", location.line());
}

void ThrowArrayTooLarge(QX::SourceLocation location) {
    throw IllegalArgumentException("Invalid size: an array holds at most 4294967295 entries.",
                                   "QX/PagedArray", location.line());
}

}  // namespace QX
