// SPDX-License-Identifier: MIT
#include "base/SensitiveValue.h"
#include "support/OwnedPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Bytes(std::span<const unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string ClearOf(const SensitiveValue& value)
{
    return Bytes(value.UnmaskedCopy().ClearBytes());
}

TEST(SensitiveValue, ValuesOfOneTextCompareEqualInEveryForm)
{
    SensitiveValue a, b;
    a.SetText("secret pass");
    b.SetText("secret pass");
    EXPECT_TRUE(a.IsMasked());
    EXPECT_TRUE(a.ClearBytes().empty()) << "masked bytes are never handed out";
    for (bool aMasked : {true, false}) {
        for (bool bMasked : {true, false}) {
            SensitiveValue x, y;
            x.Assign(a, aMasked);
            y.Assign(b, bMasked);
            EXPECT_TRUE(x.Equals(y)) << aMasked << bMasked;
            EXPECT_TRUE(y.Equals(x)) << aMasked << bMasked;
        }
    }
    SensitiveValue other, longer;
    other.SetText("secret pasS");
    longer.SetText("secret pass ");
    EXPECT_FALSE(a.Equals(other));
    EXPECT_FALSE(other.Equals(a));
    EXPECT_FALSE(a.Equals(longer));
    EXPECT_FALSE(a.Equals(SensitiveValue()));
}

TEST(SensitiveValue, TextRoundTripsThroughUtf8)
{
    const wxString texts[] = {"", "plain", wxString::FromUTF8("p\xC3\xA4ss \xE2\x82\xAC \xF0\x9F\x94\x91"),
                              wxString(2000, 'q')};
    for (const wxString& text : texts) {
        SensitiveValue value;
        value.SetText(text);
        EXPECT_TRUE(value.IsMasked());
        EXPECT_EQ(value.ToText(), text);
        EXPECT_EQ(ClearOf(value), std::string(text.utf8_str()));
        EXPECT_EQ(value.IsEmpty(), text.empty());
    }
}

TEST(SensitiveValue, AppendQuoting)
{
    const struct {
        const char* start;
        const char* appended;
        bool quote;
        const char* expected;
    } cases[] = {
        {"", "", true, "''"},
        {"", "", false, ""},
        {"x", "a b", true, "x'a b'"},
        {"", "it's", true, "'it''s'"},
        {"", "''", true, "''''''"},
        {"u:", "plain", true, "u:plain"},
        {"", "a b", false, "a b"},
        {"", "it's", false, "it's"},
    };
    for (const auto& c : cases) {
        for (bool maskedOnEntry : {true, false}) {
            SensitiveValue value;
            value.SetText(c.start);
            if (!maskedOnEntry)
                value.Unmask();
            value.AppendText(c.appended, c.quote);
            EXPECT_EQ(value.IsMasked(), maskedOnEntry) << "append keeps the form it found";
            EXPECT_EQ(ClearOf(value), c.expected) << c.start << "+" << c.appended << " quote " << c.quote;
        }
    }
}

TEST(SensitiveValue, AppendValueAndRawBytes)
{
    SensitiveValue user, password, token;
    user.SetText("jo");
    password.SetText("p w");
    token.AppendValue(user, true);
    token.AppendBytes(" ", 1, false);
    token.AppendValue(password, true);
    EXPECT_EQ(ClearOf(token), "jo 'p w'");
    EXPECT_EQ(password.ToText(), "p w") << "the source is untouched";
    EXPECT_TRUE(password.IsMasked());

    const unsigned char raw[] = {0x00, 0xFF, 0x27, 0x20};
    SensitiveValue binary;
    binary.AppendBytes(raw, sizeof raw, false);
    EXPECT_EQ(ClearOf(binary), std::string(reinterpret_cast<const char*>(raw), sizeof raw));

    // A value appended to itself doubles, also past the first growth of its buffer.
    SensitiveValue self;
    self.SetText(std::string(700, 'a'));
    self.AppendValue(self, false);
    EXPECT_EQ(ClearOf(self), std::string(1400, 'a'));
}

TEST(SensitiveValue, MaskUnmaskAndAssignForms)
{
    SensitiveValue source;
    source.SetText("pw");
    ASSERT_TRUE(source.IsMasked());

    SensitiveValue target;
    target.Assign(source, false);
    EXPECT_FALSE(target.IsMasked());
    EXPECT_EQ(Bytes(target.ClearBytes()), "pw");
    EXPECT_FALSE(target.Unmask()) << "already unmasked";
    EXPECT_FALSE(target.Mask()) << "masks now";
    EXPECT_TRUE(target.IsMasked());
    EXPECT_TRUE(target.Mask()) << "already masked";
    EXPECT_TRUE(target.Equals(source));

    // Same key: a copy of an unmasked value masked again has the source's masked bytes, which
    // the source shows once it is copied with keep-masked true and unmasked without its key.
    SensitiveValue unmasked(source);
    EXPECT_TRUE(unmasked.Unmask());
    SensitiveValue remasked;
    remasked.Assign(unmasked, true);
    EXPECT_TRUE(remasked.IsMasked());
    EXPECT_EQ(remasked.ToText(), "pw");

    SensitiveValue copied = unmasked;
    EXPECT_FALSE(copied.IsMasked()) << "copy-create keeps the form";
    copied = source;
    EXPECT_TRUE(copied.IsMasked());
    EXPECT_EQ(copied.ToText(), "pw");
}

TEST(SensitiveValue, WipeKeepsTheForm)
{
    for (bool masked : {true, false}) {
        SensitiveValue value;
        value.SetText("pw");
        if (!masked)
            value.Unmask();
        value.Wipe();
        EXPECT_TRUE(value.IsEmpty());
        EXPECT_EQ(value.IsMasked(), masked);
        value.AppendText("again", false);
        EXPECT_EQ(value.ToText(), "again");
    }
}

TEST(SensitiveValue, AtRestOnlyMaskedBytesUnderSeparateKeys)
{
    OwnedPool pool;
    const std::string secret(40, 'x');
    SensitiveValue a, b;  // each allocates its bytes, then its key
    a.SetText(secret);
    b.SetText(secret);
    EXPECT_FALSE(pool.Holds(secret));
    ASSERT_EQ(pool.Blocks().size(), 4u);
    EXPECT_NE(pool.Content(pool.Blocks()[0], secret.size()), pool.Content(pool.Blocks()[2], secret.size()))
        << "same masked bytes: same key";
    EXPECT_NE(pool.Content(pool.Blocks()[1], SensitiveValue::kKeyBytes),
              pool.Content(pool.Blocks()[3], SensitiveValue::kKeyBytes));
    EXPECT_EQ(a.ToText(), secret);
}

TEST(SensitiveValue, MemoryThatHeldTheBytesIsZeroAfterWipeAndDestruction)
{
    OwnedPool pool;
    pool.Poison();
    const std::string secret = "correct horse battery staple";
    {
        SensitiveValue value;
        value.SetText(secret);
        value.AppendText(std::string(3000, 's'), false);  // grows: the first buffer is given back
        EXPECT_EQ(value.ToText().Left(secret.size()), secret);
        value.Unmask();  // clear text now sits in the pool
        EXPECT_TRUE(pool.Holds(secret));
        value.Wipe();
        EXPECT_FALSE(pool.Holds(secret));
        for (const auto& block : pool.Blocks()) {
            if (block.released) {
                EXPECT_TRUE(pool.AllZero(block)) << "released block at " << block.offset;
            }
        }
        value.SetText(secret);
        SensitiveValue copy(value);
        SensitiveValue clear = copy.UnmaskedCopy();
        EXPECT_TRUE(pool.Holds(secret));
    }
    ASSERT_FALSE(pool.Blocks().empty());
    for (const auto& block : pool.Blocks()) {
        EXPECT_TRUE(block.released) << "block at " << block.offset;
        EXPECT_TRUE(pool.AllZero(block)) << "block at " << block.offset << " of " << block.size;
    }
}

TEST(SensitiveValue, TemporaryCopiesLeaveNoClearText)
{
    OwnedPool pool;
    const std::string secret = "hunter2 and more";
    SensitiveValue value;
    value.SetText(secret);
    SensitiveValue other;
    other.SetText(secret);
    EXPECT_TRUE(value.Equals(other));
    EXPECT_EQ(value.ToText(), secret);
    SensitiveValue joined;
    joined.AppendValue(value, true);
    EXPECT_FALSE(pool.Holds(secret)) << "a temporary clear copy was not wiped";
}

}  // namespace
