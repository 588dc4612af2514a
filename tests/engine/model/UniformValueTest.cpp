/*
 * Tests setUniform, which writes float or int components, vectors or whole arrays into the array
 * that a UniformValue holder points to. Component forms write element by element from index 0 and
 * throw IndexOutOfRangeError at the first element the array lacks, keeping the writes already
 * made. Array forms check the length first and copy either a prefix or nothing. A holder of the
 * other kind raises TypeError, a null holder raises NullReferenceError, and the holder's array is
 * not resized in any case tested. Holders share their array, so a write through one shows through
 * every holder and every draw list that refers to it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/UniformValue.h"
#include "engine/common/Errors.h"

namespace engine {
namespace {

// Puts the values in a shared array that a holder can point to while the test still reads it.
std::shared_ptr<std::vector<float>> floatArray(std::vector<float> v) {
    return std::make_shared<std::vector<float>>(std::move(v));
}
std::shared_ptr<std::vector<std::int32_t>> intArray(std::vector<std::int32_t> v) {
    return std::make_shared<std::vector<std::int32_t>>(std::move(v));
}

// Every float form, each writing the components 1, 2, 3, 4 as far as it reaches.
struct FloatForm {
    const char* name;
    // How many leading elements the form writes; an array shorter than this makes the form throw.
    int components;
    // Calls one setUniform overload with the values 1, 2, 3, 4, cut to the component count.
    std::function<void(const std::shared_ptr<UniformValue>&)> write;
};
// Built once as a function-local static and reused by every test that loops over the forms.
const std::vector<FloatForm>& floatForms() {
    static const std::vector<FloatForm> forms = {
        {"x", 1, [](const auto& u) { setUniform(u, 1.0f); }},
        {"xy", 2, [](const auto& u) { setUniform(u, 1.0f, 2.0f); }},
        {"xyz", 3, [](const auto& u) { setUniform(u, 1.0f, 2.0f, 3.0f); }},
        {"xyzw", 4, [](const auto& u) { setUniform(u, 1.0f, 2.0f, 3.0f, 4.0f); }},
        {"Vec2", 2, [](const auto& u) { setUniform(u, Vec2(1.0f, 2.0f)); }},
        {"Vec3", 3, [](const auto& u) { setUniform(u, Vec3(1.0f, 2.0f, 3.0f)); }},
        {"Vec4", 4, [](const auto& u) { setUniform(u, Vec4(1.0f, 2.0f, 3.0f, 4.0f)); }},
    };
    return forms;
}

// The int counterpart of FloatForm, covering the four component counts for int holders.
struct IntForm {
    const char* name;
    int components;
    std::function<void(const std::shared_ptr<UniformValue>&)> write;
};
const std::vector<IntForm>& intForms() {
    static const std::vector<IntForm> forms = {
        {"x", 1, [](const auto& u) { setUniform(u, 1); }},
        {"xy", 2, [](const auto& u) { setUniform(u, 1, 2); }},
        {"xyz", 3, [](const auto& u) { setUniform(u, 1, 2, 3); }},
        {"xyzw", 4, [](const auto& u) { setUniform(u, 1, 2, 3, 4); }},
    };
    return forms;
}

TEST(SetUniform, ComponentFormsWriteFromElementZeroAndStopAtTheFirstMissingElement) {
    for (const auto& form : floatForms()) {
        for (int length = 0; length <= 5; ++length) {
            // Lengths from 0 to 5 make each form's array too short, exactly long enough and
            // longer; -1 marks slots that were not written.
            auto array = floatArray(std::vector<float>(static_cast<std::size_t>(length), -1.0f));
            std::shared_ptr<UniformValue> u = std::make_shared<UniformFloatValue>(array);
            if (length < form.components)
                EXPECT_THROW(form.write(u), IndexOutOfRangeError) << form.name << " on " << length;
            else
                EXPECT_NO_THROW(form.write(u)) << form.name << " on " << length;
            for (int i = 0; i < length; ++i) {
                // Elements below the component count hold 1, 2, ... even when the write threw,
                // because they were written before the failure; later elements keep -1. For
                // example, xyz on a 2-element array sets 1 and 2, then throws at element 2.
                const float expected = i < form.components ? static_cast<float>(i + 1) : -1.0f;
                EXPECT_EQ((*array)[static_cast<std::size_t>(i)], expected) << form.name << " element " << i;
            }
            EXPECT_EQ(array->size(), static_cast<std::size_t>(length));  // never resized
        }
    }
    for (const auto& form : intForms()) {
        for (int length = 0; length <= 5; ++length) {
            auto array = intArray(std::vector<std::int32_t>(static_cast<std::size_t>(length), -1));
            std::shared_ptr<UniformValue> u = std::make_shared<UniformIntValue>(array);
            if (length < form.components)
                EXPECT_THROW(form.write(u), IndexOutOfRangeError) << form.name << " on " << length;
            else
                EXPECT_NO_THROW(form.write(u)) << form.name << " on " << length;
            for (int i = 0; i < length; ++i)
                EXPECT_EQ((*array)[static_cast<std::size_t>(i)], i < form.components ? i + 1 : -1);
        }
    }
}

TEST(SetUniform, ComponentIndexErrorCarriesNoMessage) {
    std::shared_ptr<UniformValue> u = std::make_shared<UniformFloatValue>(floatArray({0.0f, 0.0f}));
    try {
        setUniform(u, 1.0f, 2.0f, 3.0f, 4.0f);
        FAIL() << "expected an index error";
    } catch (const IndexOutOfRangeError& e) {
        // The component index error has an empty message, so callers cannot rely on its text.
        EXPECT_STREQ(e.what(), "");
    }
}

TEST(SetUniform, ArrayFormCopiesAPrefixOrFailsBeforeCopying) {
    std::vector<float> source(17);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<float>(i) + 0.5f;
    struct Case {
        std::size_t sourceLength;
        bool fails;
    } cases[] = {{16, false}, {3, false}, {0, false}, {17, true}};
    for (const auto& c : cases) {
        auto array = floatArray(std::vector<float>(16, -1.0f));
        std::shared_ptr<UniformValue> u = std::make_shared<UniformFloatValue>(array);
        std::span<const float> values(source.data(), c.sourceLength);
        if (c.fails)
            EXPECT_THROW(setUniform(u, values), IndexOutOfRangeError);
        else
            setUniform(u, values);
        for (std::size_t i = 0; i < 16; ++i) {
            // Only the first sourceLength elements change, and a failing copy changes none.
            const float expected = !c.fails && i < c.sourceLength ? source[i] : -1.0f;
            EXPECT_EQ((*array)[i], expected) << "source " << c.sourceLength << " element " << i;
        }
    }

    auto ints = intArray({9, 9, 9});
    std::shared_ptr<UniformValue> iu = std::make_shared<UniformIntValue>(ints);
    const std::vector<std::int32_t> two{4, 5};
    // The int vector overload behaves the same way: {4, 5} into three elements keeps the trailing
    // 9, and four values into three fail without writing anything.
    setUniform(iu, two);
    EXPECT_EQ(*ints, (std::vector<std::int32_t>{4, 5, 9}));
    const std::vector<std::int32_t> four{1, 2, 3, 4};
    EXPECT_THROW(setUniform(iu, four), IndexOutOfRangeError);
    EXPECT_EQ(*ints, (std::vector<std::int32_t>{4, 5, 9}));
}

TEST(SetUniform, ArrayFormMayReadTheHoldersOwnArray) {
    auto array = floatArray({1.0f, 2.0f, 3.0f, 4.0f});
    std::shared_ptr<UniformValue> u = std::make_shared<UniformFloatValue>(array);
    // Source and destination overlap, with the source one element ahead. The result {2, 3, 4, 4}
    // shows that each element is read before it is overwritten.
    setUniform(u, std::span<const float>(array->data() + 1, 3));
    EXPECT_EQ(*array, (std::vector<float>{2.0f, 3.0f, 4.0f, 4.0f}));
}

TEST(SetUniform, WrongHolderClassIsATypeErrorAndWritesNothing) {
    auto ints = intArray({7, 7, 7, 7});
    std::shared_ptr<UniformValue> intUniform = std::make_shared<UniformIntValue>(ints);
    // Every float form fails with TypeError on an int holder.
    for (const auto& form : floatForms()) EXPECT_THROW(form.write(intUniform), TypeError) << form.name;
    const std::vector<float> floatsSource{1.0f};
    EXPECT_THROW(setUniform(intUniform, floatsSource), TypeError);
    EXPECT_EQ(*ints, (std::vector<std::int32_t>{7, 7, 7, 7}));

    auto floats = floatArray({7.0f, 7.0f, 7.0f, 7.0f});
    std::shared_ptr<UniformValue> floatUniform = std::make_shared<UniformFloatValue>(floats);
    for (const auto& form : intForms()) EXPECT_THROW(form.write(floatUniform), TypeError) << form.name;
    EXPECT_EQ(*floats, (std::vector<float>{7.0f, 7.0f, 7.0f, 7.0f}));

    std::shared_ptr<UniformValue> texture = std::make_shared<UniformTextureValue>(std::make_shared<Texture>());
    try {
        setUniform(texture, 1.0f);
        FAIL() << "expected a type error";
    } catch (const TypeError& e) {
        // The message names the holder's class and the class the write expected.
        EXPECT_STREQ(e.what(), "UniformTextureValue cannot be cast to UniformFloatValue");
    }
}

TEST(SetUniform, AbsentUniformIsANullReference) {
    const std::shared_ptr<UniformValue> none;
    EXPECT_THROW(setUniform(none, 1.0f), NullReferenceError);
    EXPECT_THROW(setUniform(none, 1, 2), NullReferenceError);
    // The null check comes before the length check, so even an empty span fails.
    EXPECT_THROW(setUniform(none, std::span<const float>()), NullReferenceError);
}

TEST(SetUniform, SharedArrayAndHolderShowAWriteEverywhere) {
    auto fogColor = floatArray({0.0f, 0.0f, 0.0f});
    auto a = std::make_shared<UniformFloatValue>(fogColor);
    auto b = std::make_shared<UniformFloatValue>(fogColor);  // a second holder of the same array
    const std::vector<std::shared_ptr<UniformValue>> draw1{a}, draw2{a, b};
    setUniform(draw1[0], Vec3(0.1f, 0.2f, 0.3f));
    // draw2 holds the same holder a, so the Vec3 written through draw1 is visible there.
    EXPECT_EQ((*std::static_pointer_cast<UniformFloatValue>(draw2[0])->value)[2], 0.3f);
    EXPECT_EQ((*b->value)[0], 0.1f);
    (*fogColor)[0] = 0.9f;
    // Writing the array directly also reaches the holders, which keep no copy of it.
    EXPECT_EQ((*a->value)[0], 0.9f);
}

}  // namespace
}  // namespace engine
