/*
 * Checks the QX exception classes against a table that gives each class its name, its default
 * code, whether it derives from GeneralException, and factories for a plain instance and one with
 * a cause. Other tests cover deep copies through Clone, copy, assignment and move, and check that
 * Raise throws the dynamic type. They also cover catching through std::exception, the line
 * recorded by QX_THROW and by the throw helpers, the Print and operator<< layout of cause chains,
 * and the repair of damaged message text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "TestSupport.h"
#include "varnhold-messages/QX/GeneralException.h"
#include "varnhold-messages/QX/IOException.h"
#include "varnhold-messages/QX/IllegalArgumentException.h"
#include "varnhold-messages/QX/IllegalReferenceException.h"
#include "varnhold-messages/QX/NullReferenceException.h"
#include "varnhold-messages/QX/PagedArray.h"
#include "varnhold-messages/QX/QXException.h"
#include "varnhold-messages/QX/Ref.h"
#include "varnhold-messages/QX/UnsupportedOperationException.h"

namespace {

using QX::UniString;

// Builds an instance from a message alone; the caller owns the returned pointer, and the tests
// hold it in a unique_ptr.
template <class T>
QXException* MakePlain() {
    return new T("message");
}

template <class T>
QXException* MakeWithCause(const QXException& cause) {
    return new T(UniString("Broken: caf\xC3\xA9"), "QX/Test", 42, cause, 123);
}

// general tells whether the class derives from GeneralException; the QXException row is the only
// one where it is false.
struct ClassCase {
    const char* name;
    int defaultCode;
    bool general;
    QXException* (*makePlain)();
    QXException* (*makeWithCause)(const QXException&);
};

// One template argument fills both factories, and general defaults to true.
template <class T>
ClassCase Row(const char* name, int defaultCode, bool general = true) {
    return {name, defaultCode, general, &MakePlain<T>, &MakeWithCause<T>};
}

const std::vector<ClassCase> Classes = {
    Row<QXException>("QXException", 0, false),
    Row<QX::GeneralException>("GeneralException", -7003),
    Row<QX::IOException>("IOException", -7003),
    Row<QX::UnsupportedOperationException>("UnsupportedOperationException", -7003),
    Row<QX::IllegalArgumentException>("IllegalArgumentException", -50),
    Row<QX::NullReferenceException>("NullReferenceException", -50),
    Row<QX::IllegalReferenceException>("IllegalReferenceException", -50),
};

// typeid on a reference to a polymorphic class gives the most-derived type, so comparisons see the
// real class rather than QXException.
std::type_index TypeOf(const QXException& e) {
    return typeid(e);
}

// A cause that has a cause of its own, so copies must reach down the whole chain.
QX::IllegalArgumentException MakeCause() {
    // The chain is two deep: an IllegalArgumentException with code 11 whose cause is an
    // IOException that keeps its default code.
    return QX::IllegalArgumentException("root", "QX/Root", 7, QX::IOException("disk", "QX/Disk", 3), 11);
}

TEST(ExceptionTest, NamesAndDefaultCodes) {
    for (const ClassCase& row : Classes) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<QXException> e(row.makePlain());
        EXPECT_STREQ(e->GetName(), row.name);
        EXPECT_EQ(e->GetErrorCode(), row.defaultCode);
        EXPECT_EQ(e->GetMessage(), "message");
        EXPECT_EQ(e->GetCause(), nullptr);
        EXPECT_EQ(dynamic_cast<QX::GeneralException*>(e.get()) != nullptr, row.general);
    }
    EXPECT_EQ(QX::IOException::DefaultErrorCode, -7003);
    EXPECT_EQ(QX::NullReferenceException::DefaultErrorCode, -50);
}

TEST(ExceptionTest, CloneIsAnIndependentDeepCopy) {
    for (const ClassCase& row : Classes) {
        SCOPED_TRACE(row.name);
        // MakeCause returns a temporary that is gone once the constructor returns, so the
        // exception must keep its own copy of the chain.
        std::unique_ptr<QXException> original(row.makeWithCause(MakeCause()));
        const std::type_index type = TypeOf(*original);
        const std::unique_ptr<QXException> clone(original->Clone());
        ASSERT_NE(clone->GetCause(), nullptr);
        // Clone must create its own cause, and the original is reset before any checks, so the
        // clone cannot read from it.
        EXPECT_NE(clone->GetCause(), original->GetCause());
        original.reset();

        EXPECT_EQ(TypeOf(*clone), type);
        EXPECT_STREQ(clone->GetName(), row.name);
        EXPECT_EQ(clone->GetMessage(), "Broken: caf\xC3\xA9");
        EXPECT_EQ(clone->GetSourceFile(), "QX/Test");
        EXPECT_EQ(clone->GetLine(), 42u);
        EXPECT_EQ(clone->GetErrorCode(), 123);

        const QXException* cause = clone->GetCause();
        EXPECT_EQ(TypeOf(*cause), std::type_index(typeid(QX::IllegalArgumentException)));
        EXPECT_EQ(cause->GetMessage(), "root");
        EXPECT_EQ(cause->GetSourceFile(), "QX/Root");
        EXPECT_EQ(cause->GetLine(), 7u);
        EXPECT_EQ(cause->GetErrorCode(), 11);
        ASSERT_NE(cause->GetCause(), nullptr);
        EXPECT_EQ(TypeOf(*cause->GetCause()), std::type_index(typeid(QX::IOException)));
        EXPECT_EQ(cause->GetCause()->GetMessage(), "disk");
        // The innermost IOException was built without a code, so it still carries its class
        // default.
        EXPECT_EQ(cause->GetCause()->GetErrorCode(), -7003);
    }
}

TEST(ExceptionTest, RaiseThrowsTheDynamicType) {
    for (const ClassCase& row : Classes) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<QXException> original(row.makeWithCause(MakeCause()));
        const QXException& base = *original;
        try {
            // Raise is called through a base reference yet must throw the most-derived type, and
            // it throws a copy rather than the object itself.
            base.Raise();
        } catch (const QXException& caught) {
            EXPECT_EQ(TypeOf(caught), TypeOf(base));
            EXPECT_NE(&caught, original.get());
            EXPECT_EQ(caught.GetMessage(), "Broken: caf\xC3\xA9");
            ASSERT_NE(caught.GetCause(), nullptr);
            EXPECT_EQ(caught.GetCause()->GetMessage(), "root");
        }
    }
}

TEST(ExceptionTest, CaughtThroughEveryBase) {
    // QX_THROW records the line it is written on, which is two lines below this one.
    const unsigned int line = __LINE__ + 2;
    try {
        QX_THROW(QX::IOException, "QX/Test", "Disk full.");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Disk full.");
        const auto* general = dynamic_cast<const QX::GeneralException*>(&e);
        ASSERT_NE(general, nullptr);
        EXPECT_EQ(general->GetSourceFile(), "QX/Test");
        EXPECT_EQ(general->GetLine(), line);
        EXPECT_EQ(general->GetErrorCode(), -7003);
    }
    // Both checks pass because each class is caught through one of its base classes.
    EXPECT_THROW(QX_THROW(QX::IllegalArgumentException, "QX/Test", "Bad."), QX::GeneralException);
    EXPECT_THROW(QX_THROW(QX::NullReferenceException, "QX/Test", "Null."), QXException);
}

TEST(ExceptionTest, PrintShowsTheCauseChain) {
    const QX::NullReferenceException inner("inner", "QX/C", 1);
    const QX::IllegalArgumentException middle("middle", "QX/B", 2, inner);
    const QX::IOException outer(UniString("outer \xC3\xA9"), "QX/A", 3, middle);
    std::ostringstream stream;
    // Print writes one line per exception in the chain, starting with the outer one; the inner
    // lines are matched with find because they carry an indent and "caused by".
    outer.Print(stream);

    std::vector<std::string> lines;
    std::istringstream reader(stream.str());
    for (std::string line; std::getline(reader, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 3u) << stream.str();
    EXPECT_EQ(lines[0], "IOException: outer \xC3\xA9 [-7003] (QX/A:3)");
    EXPECT_NE(lines[1].find("IllegalArgumentException: middle [-50] (QX/B:2)"), std::string::npos);
    EXPECT_NE(lines[2].find("NullReferenceException: inner [-50] (QX/C:1)"), std::string::npos);
}

TEST(ExceptionTest, StreamsAsPrintWrites) {
    const QX::IOException outer("outer", "QX/A", 3, QX::IllegalArgumentException("inner", "QX/B", 2));
    const QX::NullReferenceException alone("alone", "QX/C", 1);
    for (const QXException* e :
         {static_cast<const QXException*>(&outer), static_cast<const QXException*>(&alone)}) {
        SCOPED_TRACE(e->GetName());
        std::ostringstream printed;
        e->Print(printed);
        std::ostringstream streamed;
        // operator<< must write exactly what Print writes, for a chain and for a single exception.
        streamed << *e;
        EXPECT_EQ(streamed.str(), printed.str());
    }
    std::ostringstream streamed;
    // The stream is returned, so "end" follows the trailing newline of the last line.
    streamed << outer << "end";
    EXPECT_EQ(streamed.str(),
              "IOException: outer [-7003] (QX/A:3)\n"
              "  caused by IllegalArgumentException: inner [-50] (QX/B:2)\n"
              "end");
}

// The helpers that raise on behalf of their caller name the caller's line, beside their source tag.
TEST(ExceptionTest, ThrowHelpersReportTheCallersLine) {
    // Each helper is called on the line just above the one that takes __LINE__.
    const std::function<void()> nullWithTag = [] { QX::ThrowNullReference("QX/Test"); };
    // __LINE__ - 1 is the line of the lambda above, where the helper is called.
    const unsigned int nullWithTagLine = __LINE__ - 1;
    const std::function<void()> nullOfRef = [] { QX::ThrowNullReference(); };
    const unsigned int nullOfRefLine = __LINE__ - 1;
    const std::function<void()> illegalIndex = [] { QX::ThrowIllegalIndex(3, 2); };
    const unsigned int illegalIndexLine = __LINE__ - 1;
    const std::function<void()> tooLarge = [] { QX::ThrowArrayTooLarge(); };
    const unsigned int tooLargeLine = __LINE__ - 1;
    struct Case {
        const char* name;
        // raise refers to the std::function locals above, which outlive the array.
        const std::function<void()>& raise;
        unsigned int line;
        const char* exception;
        const char* source;
        const char* text;
    };
    // ThrowNullReference without a tag reports "QX/Ref", and the index and size helpers report
    // "QX/PagedArray"; ThrowIllegalIndex(3, 2) puts both numbers into its message.
    const Case cases[] = {
        {"null reference with a tag", nullWithTag, nullWithTagLine, "NullReferenceException", "QX/Test",
         "Null reference."},
        {"null reference of QX::Ref", nullOfRef, nullOfRefLine, "NullReferenceException", "QX/Ref",
         "Null reference."},
        {"illegal index", illegalIndex, illegalIndexLine, "IllegalReferenceException", "QX/PagedArray",
         "Invalid index: 3 is not below the size 2."},
        {"array too large", tooLarge, tooLargeLine, "IllegalArgumentException", "QX/PagedArray",
         "Invalid size: an array holds at most 4294967295 entries."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            // Reaching this line means the helper returned instead of throwing.
            ADD_FAILURE() << "raised nothing";
        } catch (const QXException& e) {
            EXPECT_STREQ(e.GetName(), c.exception);
            EXPECT_EQ(e.GetSourceFile(), c.source);
            EXPECT_EQ(e.GetMessage(), c.text);
            // The recorded line is the caller's line, not one inside the helper.
            EXPECT_EQ(e.GetLine(), c.line);
        }
    }
}

TEST(ExceptionTest, DamagedMessageTextIsRepairedNotRefused) {
    // The invalid byte is replaced by the UTF-8 replacement character instead of making the
    // constructor throw.
    EXPECT_NO_THROW(QX::IOException("bad \xFF text", "QX/Test", 1));
    const QX::IOException plain("bad \xFF text", "QX/Test", 1);
    EXPECT_EQ(plain.GetMessage(), "bad \xEF\xBF\xBD text");
    // A message made only of one invalid byte becomes one replacement character, and what() stays
    // valid UTF-8.
    const QX::IOException withCause("\xC0", "QX/Test", 1, plain);
    EXPECT_EQ(withCause.GetMessage(), "\xEF\xBF\xBD");
    EXPECT_TRUE(QX::IsValidUTF8(withCause.what(), std::strlen(withCause.what())));

    // A default-constructed IOException has an empty message and source tag but still carries its
    // class's default code.
    const QX::IOException empty;
    EXPECT_STREQ(empty.what(), "");
    EXPECT_EQ(empty.GetSourceFile(), "");
    EXPECT_EQ(empty.GetErrorCode(), -7003);
}

TEST(ExceptionTest, CopiesAndAssignmentsOwnTheirCause) {
    // Both the assignment target, which has a cause of its own, and the copy are made from source.
    // Source is destroyed before the checks, so each must own a deep copy of the two-deep chain.
    auto source = std::make_unique<QX::IOException>("source", "QX/A", 1, MakeCause());
    QX::IOException assigned("target", "QX/B", 2, QX::IOException("old cause"));
    assigned = *source;
    QX::IOException copy(*source);
    source.reset();

    for (const QX::IOException* e : {&assigned, &copy}) {
        EXPECT_EQ(e->GetMessage(), "source");
        EXPECT_EQ(e->GetSourceFile(), "QX/A");
        ASSERT_NE(e->GetCause(), nullptr);
        EXPECT_EQ(e->GetCause()->GetMessage(), "root");
        ASSERT_NE(e->GetCause()->GetCause(), nullptr);
        EXPECT_EQ(e->GetCause()->GetCause()->GetMessage(), "disk");
    }
    // Assignment and copying each create separate cause objects.
    EXPECT_NE(assigned.GetCause(), copy.GetCause());

    // The moved-to exception keeps the cause chain.
    QX::IOException moved(std::move(copy));
    ASSERT_NE(moved.GetCause(), nullptr);
    EXPECT_EQ(moved.GetCause()->GetMessage(), "root");
}

}  // namespace
