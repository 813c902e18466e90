// The extension registry: exact-class lookups, first registration wins and refusals are kept, interned keys,
// and lookups that stay correct while another thread registers.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "varnhold-messages/Varnhold/Common/Extensible.h"
#include "varnhold-messages/Varnhold/Common/ExtensionManager.h"

using Varnhold::Common::Extensible;
using Varnhold::Common::Extension;
using Varnhold::Common::ExtensionManager;

namespace {

// A minimal extension carrying one number, so a lookup can be checked by the value it returns.
class Probe final : public Extension {
public:
    explicit Probe(int value) : value_(value) {}
    int value_;
};

// Base and Derived form the class pair for the exact-class rule; Other is an unrelated class
// registered under the same keys.
class Base : public Extensible {};
class Derived final : public Base {};
class Other final : public Extensible {};

// Wraps a new Probe in the atomically counted reference type that Register takes and lookups
// return.
QX::Ref<Extension, QX::AtomicCounter> MakeProbe(int value) {
    return QX::Ref<Extension, QX::AtomicCounter>(new Probe(value));
}

// Gives -1 for a missing extension; the static_cast relies on every extension registered in these
// tests being a Probe.
int ValueOf(Extension* extension) {
    return extension == nullptr ? -1 : static_cast<Probe*>(extension)->value_;
}

}  // namespace

TEST(ExtensionManagerTest, LooksUpExactlyTheRegisteredClassAndKey) {
    // One process-wide registry is shared by all tests here, so each test uses keys of its own and
    // compares counts with values taken first.
    auto& manager = ExtensionManager::GetInstance();
    EXPECT_EQ(&manager, &ExtensionManager::GetInstance());
    const std::size_t before = manager.GetCount();
    // The same key under two classes makes two separate registrations, so the count rises by 2.
    ASSERT_TRUE(manager.Register(typeid(Base), QX::UniString("test.lookup"), MakeProbe(1)));
    ASSERT_TRUE(manager.Register(typeid(Other), QX::UniString("test.lookup"), MakeProbe(2)));
    EXPECT_EQ(manager.GetCount(), before + 2);

    EXPECT_EQ(ValueOf(Base().GetExtension("test.lookup").Get()), 1);
    EXPECT_EQ(ValueOf(Other().GetExtension(QX::UniString("test.lookup")).Get()), 2);
    // Only the exact class: a derived class does not inherit its base's extensions.
    EXPECT_EQ(Derived().GetExtension("test.lookup"), nullptr);
    EXPECT_EQ(Base().GetExtension("test.other"), nullptr);
    // A null C string finds nothing instead of failing.
    EXPECT_EQ(Base().GetExtension(static_cast<const char*>(nullptr)), nullptr);

    // FindKey returns a key object that FindExtension accepts in place of the text; a key never
    // registered is invalid and finds nothing.
    const auto key = manager.FindKey("test.lookup");
    ASSERT_TRUE(key.IsValid());
    EXPECT_EQ(key.GetText(), "test.lookup");
    EXPECT_EQ(ValueOf(Base().FindExtension(key)), 1);
    EXPECT_FALSE(manager.FindKey("test.never-registered").IsValid());
    EXPECT_EQ(Base().FindExtension(manager.FindKey("test.never-registered")), nullptr);
}

TEST(ExtensionManagerTest, FirstRegistrationWinsAndNullIsRefused) {
    auto& manager = ExtensionManager::GetInstance();
    ASSERT_TRUE(manager.Register(typeid(Base), QX::UniString("test.twice"), MakeProbe(1)));
    // A second registration of the same class and key is refused, and the first extension stays,
    // as the lookup below shows.
    EXPECT_FALSE(manager.Register(typeid(Base), QX::UniString("test.twice"), MakeProbe(2)));
    // A null reference is refused and leaves nothing to find under its key.
    EXPECT_FALSE(
        manager.Register(typeid(Base), QX::UniString("test.null"), QX::Ref<Extension, QX::AtomicCounter>()));
    EXPECT_EQ(ValueOf(Base().GetExtension("test.twice").Get()), 1);
    EXPECT_EQ(Base().GetExtension("test.null"), nullptr);
}

// A caller that drops Register's answer (a registrator's constructor does) still leaves the refusal on
// record: the count and the (class, key) pairs, in the order they were refused.
TEST(ExtensionManagerTest, RefusalsAreKept) {
    auto& manager = ExtensionManager::GetInstance();
    ASSERT_TRUE(manager.Register(typeid(Other), QX::UniString("test.refused"), MakeProbe(1)));
    // Counts are taken first because earlier tests may already have left registrations and
    // refusals.
    const std::size_t before = manager.GetRefusedCount();
    const std::size_t count = manager.GetCount();
    struct Case {
        const char* name;
        const std::type_info& type;
        const char* key;
        QX::Ref<Extension, QX::AtomicCounter> extension;
        bool accepted;
    };
    const Case cases[] = {
        {"a new pair", typeid(Derived), "test.refused", MakeProbe(2), true},
        {"the pair again", typeid(Other), "test.refused", MakeProbe(3), false},
        {"a null extension", typeid(Base), "test.refused.null", QX::Ref<Extension, QX::AtomicCounter>(),
         false},
        {"the pair once more", typeid(Other), "test.refused", MakeProbe(4), false},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager.Register(c.type, QX::UniString(c.key), c.extension), c.accepted);
        if (!c.accepted) {
            expected.push_back(std::string(c.type.name()) + " " + c.key);
        }
    }
    // Three of the four cases are refused and one is accepted, so refusals grow by 3 and
    // registrations by 1.
    EXPECT_EQ(manager.GetRefusedCount(), before + expected.size());
    EXPECT_EQ(manager.GetCount(), count + 1);
    EXPECT_EQ(ValueOf(Other().GetExtension("test.refused").Get()), 1) << "the first registration stays";
    std::vector<std::string> refused;
    manager.EnumerateRefused([&](const std::type_info& type, const QX::UniString& key) {
        refused.push_back(std::string(type.name()) + " " + key.ToStdString());
    });
    ASSERT_EQ(refused.size(), before + expected.size());
    // Only the newest refusals, taken from the end of the list, are compared, which shows they are
    // appended in the order refused.
    EXPECT_EQ(std::vector<std::string>(refused.end() - std::ssize(expected), refused.end()), expected);
}

TEST(ExtensionManagerTest, ReferencesShareTheManagersCount) {
    auto& manager = ExtensionManager::GetInstance();
    auto extension = MakeProbe(7);
    ASSERT_TRUE(manager.Register(typeid(Other), QX::UniString("test.count"), extension));
    // The registry holds a reference of its own, so the count is 2: this local one and the
    // registry's.
    EXPECT_EQ(extension.GetCount(), 2u);
    {
        auto found = Other().GetExtension("test.count");
        EXPECT_EQ(found.Get(), extension.Get());
        // A lookup returns another counted reference to the same object, raising the count to 3
        // until it leaves scope.
        EXPECT_EQ(extension.GetCount(), 3u);
    }
    EXPECT_EQ(extension.GetCount(), 2u);
}

TEST(ExtensionManagerTest, EnumerateVisitsEveryRegistration) {
    auto& manager = ExtensionManager::GetInstance();
    ASSERT_TRUE(manager.Register(typeid(Derived), QX::UniString("test.enumerate"), MakeProbe(9)));
    std::size_t visited = 0;
    int found = 0;
    // The callback must run once per registration, and the Derived entry must carry 9.
    manager.Enumerate([&](const std::type_info& type, const QX::UniString& key,
                          const QX::Ref<Extension, QX::AtomicCounter>& extension) {
        ++visited;
        if (type == typeid(Derived) && key == "test.enumerate") {
            found = ValueOf(extension.Get());
        }
    });
    EXPECT_EQ(visited, manager.GetCount());
    EXPECT_EQ(found, 9);
}

TEST(ExtensionManagerTest, LookupsStayCorrectWhileAnotherThreadRegisters) {
    auto& manager = ExtensionManager::GetInstance();
    ASSERT_TRUE(manager.Register(typeid(Other), QX::UniString("test.stable"), MakeProbe(42)));
    // The key is found before the readers start, so they exercise only FindExtension while the
    // tables grow.
    const auto key = manager.FindKey("test.stable");
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        // Two readers look up the same extension without pause until the writer ends; any answer
        // other than 42 is counted.
        readers.emplace_back([&] {
            const Other object;
            while (!done.load()) {
                if (ValueOf(object.FindExtension(key)) != 42) {
                    ++wrong;
                }
            }
        });
    }
    // Enough registrations to make the tables grow several times under the readers.
    for (int i = 0; i < 3000; ++i) {
        // These registrations are all under Base, so Other's entry is untouched and a correct
        // reader always sees 42.
        manager.Register(typeid(Base), QX::UniString(("test.grow." + std::to_string(i)).c_str()),
                         MakeProbe(i));
    }
    done = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    // The last registration made under load can still be found afterwards.
    EXPECT_EQ(ValueOf(Base().GetExtension("test.grow.2999").Get()), 2999);
}
