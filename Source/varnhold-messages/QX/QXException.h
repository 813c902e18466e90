// QXException: the root of every exception the library raises.
//
// An exception carries a message, the source tag of the file that raised it (a path below Source/
// without extension, such as "Server/Communication/Messages/MessageCodec"), the line, an optional cause
// (an owned copy of the exception that led to this one) and an error code. Subclasses derive virtually
// from it through QX::GeneralException; QX_EXCEPTION_CLASS gives each one its constructors.
//
//   try { ... } catch (const QXException& e) { e.Print(std::cerr); }
#pragma once

#include <exception>
#include <iosfwd>
#include <memory>
#include <string>

#include "varnhold-messages/QX/Export.h"
#include "varnhold-messages/QX/UniString.h"

class VARNHOLD_EXPORT QXException : public std::exception {
public:
    QXException(const QX::UniString& message, const char* sourceFile, unsigned int line,
                const QXException& cause, int errorCode);
    QXException(const QX::UniString& message, const char* sourceFile, unsigned int line, int errorCode);
    QXException(const char* message, const char* sourceFile, unsigned int line, const QXException& cause,
                int errorCode);
    // 8-bit message text is taken as UTF-8; damaged bytes are replaced, never refused.
    explicit QXException(const char* message = nullptr, const char* sourceFile = nullptr,
                         unsigned int line = 0, int errorCode = 0);
    QXException(const QXException& other);
    QXException(QXException&& other) noexcept;
    QXException& operator=(const QXException& other);
    QXException& operator=(QXException&& other) noexcept;
    ~QXException() override;

    // The class name, such as "IOException".
    virtual const char* GetName() const noexcept;
    // A new heap copy of the exception with its dynamic type; the caller owns it.
    virtual QXException* Clone() const;
    // Throws a copy of the exception with its dynamic type.
    [[noreturn]] virtual void Raise() const;
    // Writes "Name: message [code] (source:line)" and then each cause on a line of its own.
    virtual void Print(std::ostream& stream) const;

    const QX::UniString& GetMessage() const noexcept { return message_; }
    const std::string& GetSourceFile() const noexcept { return sourceFile_; }
    unsigned int GetLine() const noexcept { return line_; }
    // The cause, or null when there is none; owned by this exception.
    const QXException* GetCause() const noexcept { return cause_.get(); }
    int GetErrorCode() const noexcept { return errorCode_; }

    const char* what() const noexcept override { return message_.GetUTF8(); }

private:
    QX::UniString message_;
    std::string sourceFile_;
    unsigned int line_ = 0;
    std::unique_ptr<QXException> cause_;
    int errorCode_ = 0;
};

// Writes what Print writes: the exception and each of its causes, a line each.
VARNHOLD_EXPORT std::ostream& operator<<(std::ostream& stream, const QXException& exception);

// Declares the constructors and the virtual operations of an exception class `Name` that derives
// virtually from `Base` (which holds no data of its own); `defaultCode` is the error code used when none is
// given.
#define QX_EXCEPTION_CLASS(Name, Base, defaultCode) QX_EXCEPTION_CLASS_BODY(Name, defaultCode, , Base())

// The body of QX_EXCEPTION_CLASS; the arguments after the code initialise the direct base when copying.
#define QX_EXCEPTION_CLASS_BODY(Name, defaultCode, ...)                                                     \
public:                                                                                                     \
    static constexpr int DefaultErrorCode = defaultCode;                                                    \
    Name(const QX::UniString& message, const char* sourceFile, unsigned int line, const QXException& cause, \
         int errorCode = defaultCode)                                                                       \
        : QXException(message, sourceFile, line, cause, errorCode) {}                                       \
    Name(const QX::UniString& message, const char* sourceFile, unsigned int line,                           \
         int errorCode = defaultCode)                                                                       \
        : QXException(message, sourceFile, line, errorCode) {}                                              \
    Name(const char* message, const char* sourceFile, unsigned int line, const QXException& cause,          \
         int errorCode = defaultCode)                                                                       \
        : QXException(message, sourceFile, line, cause, errorCode) {}                                       \
    explicit Name(const char* message = nullptr, const char* sourceFile = nullptr, unsigned int line = 0,   \
                  int errorCode = defaultCode)                                                              \
        : QXException(message, sourceFile, line, errorCode) {}                                              \
    Name(const Name& other) : QXException(other) __VA_ARGS__ {}                                             \
    Name(Name&& other) noexcept : QXException(std::move(other)) __VA_ARGS__ {}                              \
    Name& operator=(const Name& other) {                                                                    \
        QXException::operator=(other);                                                                      \
        return *this;                                                                                       \
    }                                                                                                       \
    Name& operator=(Name&& other) noexcept {                                                                \
        QXException::operator=(std::move(other));                                                           \
        return *this;                                                                                       \
    }                                                                                                       \
    ~Name() override = default;                                                                             \
    const char* GetName() const noexcept override {                                                         \
        return #Name;                                                                                       \
    }                                                                                                       \
    QXException* Clone() const override {                                                                   \
        return new Name(*this);                                                                             \
    }                                                                                                       \
    [[noreturn]] void Raise() const override {                                                              \
        throw Name(*this);                                                                                  \
    }

// Raises `Type` with a message, the source tag and the current line.
#define QX_THROW(Type, sourceTag, message) throw Type((message), (sourceTag), __LINE__)
