// The store: lookups through both domains, typed reads, reports of unusable values, observation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/defaults/UserDefaults.h"
#include "platform/defaults/headless/MemoryDomain.h"

namespace {

using defaults::Change;
using defaults::Entries;
using defaults::MemoryDomain;
using defaults::UserDefaults;
using defaults::Value;
using ::testing::HasSubstr;

// The fixture gives each test a fresh memory domain, an error list and a store over both. Members
// are initialised in declaration order, so `domain` and `errors` already exist when `store`'s
// initialiser calls `makeStore`; moving `store` above them would hand the store an empty domain
// pointer.
class UserDefaultsTest : public ::testing::Test {
protected:
    // Shared, so a store rebuilt by `makeStore` reads the same domain as the one it replaces, the
    // way a restarted process rereads its saved file.
    std::shared_ptr<MemoryDomain> domain = std::make_shared<MemoryDomain>();
    // Filled by the sink that `makeStore` installs. The sink captures `this`, so a store must not
    // outlive the fixture.
    std::vector<std::string> errors;
    std::unique_ptr<UserDefaults> store = makeStore();

    // Builds over whatever `domain` holds at the time of the call. A test that swaps `domain` must
    // call this again afterwards, as the wrong-type test does.
    std::unique_ptr<UserDefaults> makeStore() {
        return std::make_unique<UserDefaults>(domain, [this](const std::string& e) { errors.push_back(e); });
    }
};

TEST_F(UserDefaultsTest, LookupPrefersTheApplicationDomainAndOnlyItIsSaved) {
    // Registered values stay in the store alone: `persistentObject` does not see them and nothing
    // reaches the domain's saved entries.
    store->registerDefaults({{"fps", std::int64_t{30}}, {"clockFont", std::string("Baloo")}});
    EXPECT_EQ(store->object("fps"), Value(std::int64_t{30}));
    EXPECT_FALSE(store->persistentObject("fps"));
    EXPECT_TRUE(domain->saved().empty());

    // A write goes to the application domain and is saved at once, so `saved()` shows it right
    // after `set`.
    store->set("fps", std::int64_t{60});
    EXPECT_EQ(store->object("fps"), Value(std::int64_t{60}));
    EXPECT_EQ(domain->saved(), (Entries{{"fps", std::int64_t{60}}}));

    store->remove("fps");
    // The saved entries are now empty, so the next lookup falls through to the registered value.
    EXPECT_EQ(store->object("fps"), Value(std::int64_t{30}));  // the registered value shows again
    EXPECT_TRUE(domain->saved().empty());
    // A key that is neither registered nor written yields an empty result.
    EXPECT_FALSE(store->object("never"));
}

TEST_F(UserDefaultsTest, WrittenValuesSurviveARestartAndRegistrationsDoNot) {
    store->registerDefaults({{"batteryMode", true}});
    store->set("sceneSpeed", 2.25);
    // Rebuilding the store over the same domain stands for a restart. The saved `sceneSpeed` is
    // read back, and the registration made on the old store is gone.
    store = makeStore();
    EXPECT_EQ(store->object("sceneSpeed"), Value(2.25));
    EXPECT_FALSE(store->object("batteryMode"));
}

// Each row stores one value under the same key and checks all four typed reads, so every row tests
// every conversion.
TEST_F(UserDefaultsTest, TypedReadsConvertOnlyWithoutLoss) {
    struct Case {
        const char* what;
        Value stored;
        std::optional<bool> asBool;
        std::optional<std::int64_t> asInt;
        std::optional<double> asDouble;
        std::optional<std::string> asText;
    };
    // A bool reads only as bool, and text reads only as text ("30" is not parsed). 2^63 as a
    // double is one above the largest int64, so it has no integer read. -2^63 is exactly int64's
    // minimum, so it converts. 0.7 and 1e300 read only as doubles.
    const Case cases[] = {
        {"bool", true, true, std::nullopt, std::nullopt, std::nullopt},
        {"int", std::int64_t{20}, std::nullopt, 20, 20.0, std::nullopt},
        {"whole double", 60.0, std::nullopt, 60, 60.0, std::nullopt},
        {"fractional double", 0.7, std::nullopt, std::nullopt, 0.7, std::nullopt},
        {"huge double", 1e300, std::nullopt, std::nullopt, 1e300, std::nullopt},
        {"2^63", 9223372036854775808.0, std::nullopt, std::nullopt, 9223372036854775808.0, std::nullopt},
        {"-2^63", -9223372036854775808.0, std::nullopt, std::numeric_limits<std::int64_t>::min(), -9223372036854775808.0, std::nullopt},
        {"text", std::string("30"), std::nullopt, std::nullopt, std::nullopt, std::string("30")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwriting `k` on each pass means each row sees only its own value.
        store->set("k", c.stored);
        EXPECT_EQ(store->read<bool>("k").value, c.asBool);
        EXPECT_EQ(store->read<std::int64_t>("k").value, c.asInt);
        EXPECT_EQ(store->read<double>("k").value, c.asDouble);
        EXPECT_EQ(store->read<std::string>("k").value, c.asText);
        // A read that fails says why; one that succeeds says nothing.
        EXPECT_EQ(store->read<bool>("k").error.empty(), c.asBool.has_value());
    }
}

TEST_F(UserDefaultsTest, WrongTypedValueFallsBackIsReportedOnceAndStaysStored) {
    // The domain is seeded with text under a key later read as an integer. The store is rebuilt
    // next so that it loads this domain.
    domain = std::make_shared<MemoryDomain>(Entries{{"fps", std::string("sixty")}});
    store = makeStore();
    EXPECT_EQ(store->value<std::int64_t>("fps", 30), 30);
    // The second read of the same bad value falls back again but adds no report: one report per
    // distinct bad value.
    EXPECT_EQ(store->value<std::int64_t>("fps", 30), 30);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("\"fps\""));
    EXPECT_THAT(errors[0], HasSubstr("a text, \"sixty\", not an integer"));
    // Falling back leaves the stored text untouched.
    EXPECT_EQ(store->persistentObject("fps"), Value(std::string("sixty")));

    // A new bad value is reported anew.
    store->set("fps", true);
    // A different bad value (a Boolean) counts as new and is reported.
    EXPECT_EQ(store->value<std::int64_t>("fps", 30), 30);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[1], HasSubstr("a Boolean, true, not an integer"));
    // An absent entry is no problem.
    EXPECT_EQ(store->value<std::int64_t>("absent", 5), 5);
    // A missing key falls back silently, so the count stays at two.
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(UserDefaultsTest, NonFiniteNumbersAreRefusedWithTheKeyNamed) {
    // Both NaN and infinity must make `set` throw `invalid_argument` with the quoted key in the
    // message.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        try {
            store->set("clockSize", bad);
            // Reached only if `set` returned instead of throwing.
            FAIL() << "stored a non-finite number";
        } catch (const std::invalid_argument& e) {
            EXPECT_THAT(e.what(), HasSubstr("\"clockSize\""));
        }
    }
    // The refused writes left no entry behind.
    EXPECT_FALSE(store->object("clockSize"));
}

TEST_F(UserDefaultsTest, FailedSaveIsReportedAndTheValueHoldsUntilTheNextSave) {
    // While saving fails, the written value is still served from memory and the failure is
    // reported once, naming the key and the domain's reason.
    domain->setSaveFailure("disk full");
    store->set("clockFormat", std::string("HH:mm"));
    EXPECT_EQ(store->object("clockFormat"), Value(std::string("HH:mm")));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("\"clockFormat\""));
    EXPECT_THAT(errors[0], HasSubstr("disk full"));
    EXPECT_TRUE(domain->saved().empty());

    domain->setSaveFailure(std::nullopt);
    store->set("fps", std::int64_t{20});
    // The next successful save writes the whole content, including the `clockFormat` entry whose
    // own save failed.
    EXPECT_EQ(domain->saved(), (Entries{{"clockFormat", std::string("HH:mm")}, {"fps", std::int64_t{20}}}));
}

TEST_F(UserDefaultsTest, LoadProblemsGoToTheErrorSink) {
    domain->setLoadProblems({"the file was odd"});
    // Load problems are reported while the store is constructed, so the store is rebuilt after
    // they are set.
    store = makeStore();
    EXPECT_EQ(errors, std::vector<std::string>{"the file was odd"});
}

// Pairs one change's old and new lookups so that a sequence of changes compares in a single
// `EXPECT_EQ`.
struct Seen {
    std::optional<Value> oldValue;
    std::optional<Value> newValue;
    bool operator==(const Seen&) const = default;
};

TEST_F(UserDefaultsTest, ObserversSeeOldAndNewLookedUpValuesOfEveryWrite) {
    store->registerDefaults({{"fps", std::int64_t{30}}});
    std::vector<Seen> seen;
    rx::Cancellable c = store->observe("fps").sink([&](const Change& ch) {
        EXPECT_EQ(ch.key, "fps");
        seen.push_back({ch.oldValue, ch.newValue});
    });
    // An observer of another key must never be called.
    rx::Cancellable other = store->observe("clockFont").sink([&](const Change&) { ADD_FAILURE() << "wrong key"; });
    store->set("fps", std::int64_t{60});
    store->set("fps", std::int64_t{60});  // an equal write is still a write
    store->remove("fps");
    store->remove("fps");
    // Trace: registered 30, then set 60 gives (30,60). Set 60 again gives (60,60). Remove gives
    // (60,30) through the registration. Removing again still reports (30,30).
    EXPECT_EQ(seen, (std::vector<Seen>{{std::int64_t{30}, std::int64_t{60}},
                                       {std::int64_t{60}, std::int64_t{60}},
                                       {std::int64_t{60}, std::int64_t{30}},
                                       {std::int64_t{30}, std::int64_t{30}}}));

    std::vector<Seen> unregistered;
    rx::Cancellable d = store->observe("display").sink([&](const Change& ch) { unregistered.push_back({ch.oldValue, ch.newValue}); });
    store->set("display", std::string("X"));
    store->remove("display");
    // With nothing registered, the first write's old value and the removal's new value are both
    // empty.
    EXPECT_EQ(unregistered, (std::vector<Seen>{{std::nullopt, std::string("X")}, {std::string("X"), std::nullopt}}));
}

TEST_F(UserDefaultsTest, ObserverSeesTheValueAlreadySavedAndMayWriteFromItsHandler) {
    std::vector<std::string> log;
    rx::Cancellable a = store->observe("a").sink([&](const Change&) {
        // The handler records whether `a` is already saved when it runs, then writes `b` from
        // inside the handler.
        log.push_back("a saved=" + std::to_string(domain->saved().count("a")));
        store->set("b", true);
    });
    rx::Cancellable b = store->observe("b").sink([&](const Change&) { log.push_back("b"); });
    store->set("a", true);
    // The expected log shows `a` was saved before its observer ran, and that the nested write
    // reached `b`'s observer before `set("a")` returned.
    EXPECT_EQ(log, (std::vector<std::string>{"a saved=1", "b"}));
}

TEST_F(UserDefaultsTest, ChangesArriveOnTheWritingThreadAndEndWithTheHandle) {
    std::thread::id deliveredOn;
    int count = 0;
    rx::Cancellable c = store->observe("k").sink([&](const Change&) {
        deliveredOn = std::this_thread::get_id();
        ++count;
    });
    // Delivery happens on the writer thread, inside `set`, before `join` returns.
    std::thread writer([&] { store->set("k", true); });
    // Taken before `join`, because a joined thread's id is the default id.
    std::thread::id writerId = writer.get_id();
    writer.join();
    EXPECT_EQ(deliveredOn, writerId);
    c.cancel();
    // After `cancel`, this write reaches no handler, so the count stays at one.
    store->set("k", false);
    EXPECT_EQ(count, 1);
}

TEST(UserDefaultsStandard, ReplacingTheStandardStoreGivesAFreshInstance) {
    UserDefaults& before = UserDefaults::standard();
    before.set("x", true);
    // Replacing the standard store leaves the old instance alive. `before` still holds `x`, and
    // the new in-memory store starts empty.
    UserDefaults::setStandard(UserDefaults::inMemory());
    UserDefaults& after = UserDefaults::standard();
    EXPECT_NE(before.instanceId(), after.instanceId());
    EXPECT_FALSE(after.object("x"));
    EXPECT_EQ(before.object("x"), Value(true));  // still usable by whoever held it
}

}  // namespace
