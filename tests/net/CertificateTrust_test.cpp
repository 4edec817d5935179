// SPDX-License-Identifier: MIT
// Trust in a server certificate: its printed form, the stored fingerprints, the system store
// with an authority made for the test, and the review dialog answered through the modal hook.
#include "support/Screenshot.h"
#include "TlsFixture.h"
#include "support/TlsTestPeers.h"

#include "net/CertificateInfo.h"
#include "net/CertificateReviewContent.h"
#include "net/CertificateTrust.h"
#include "net/ServerFingerprints.h"
#include "net/TlsChannel.h"
#include "support/LogCapture.h"
#include "ui/CertificateReviewDialog.h"

#include <openssl/x509.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

// Compares through UTF-8 bytes, so the expected values can be plain narrow literals.
std::string Text(const wxString& text)
{
    return std::string(text.utf8_str());
}

TEST(CertificateInfoText, HexGroupsHaveNoLeadingZeros)
{
    // Each byte is written in lowercase hex without padding and joined by colons. Zero bytes give
    // an empty string.
    const unsigned char bytes[] = {0x05, 0x00, 0x0a, 0x10, 0xab};
    EXPECT_EQ(Text(HexGroups(bytes, sizeof bytes)), "5:0:a:10:ab");
    EXPECT_EQ(Text(HexGroups(bytes, 0)), "");
}

TEST(CertificateInfoText, FieldsOfAnIssuedCertificate)
{
    TestAuthority authority;
    CertificateRequest request;
    // The name holds a non-ASCII letter and a comma, to exercise escaping in the printed subject.
    request.commonName = "Tëst, Server";
    const TestCertificate issued = authority.Issue(request);
    const CertificateInfo info(issued.certificate.get(), nullptr);
    // Bytes beyond ASCII are escaped, as the name printing flags ask.
    EXPECT_EQ(Text(info.subject), "CN=T\\C3\\ABst\\, Server; O=Corvane Tests");
    EXPECT_EQ(Text(info.issuer), "CN=Corvane Test CA; O=Corvane Tests");
    EXPECT_EQ(Text(info.fingerprint), issued.Fingerprint());
    // 19 colons mean 20 groups. In the SHA-256 form every one of the 32 bytes has two digits, so
    // the length is 32 * 2 + 31 colons = 95.
    EXPECT_EQ(info.fingerprint.Freq(':'), 19);
    EXPECT_EQ(info.sha256Fingerprint.length(), 95u);
    EXPECT_TRUE(info.notAfter.EndsWith(" GMT")) << info.notAfter;
    const ASN1_INTEGER* serial = X509_get0_serialNumber(issued.certificate.get());
    EXPECT_EQ(info.serial, HexGroups(ASN1_STRING_get0_data(serial), ASN1_STRING_length(serial)));

    // A null connection leaves every text field empty.
    const CertificateInfo none(static_cast<SSL*>(nullptr));
    EXPECT_TRUE(none.fingerprint.empty() && none.subject.empty() && none.serial.empty());
}

// The validity the review shows is in the user's language and time zone; what is stored of
// the certificate does not depend on either.
TEST(CertificateInfoText, ValidityInTheUsersLanguageAndTimeZone)
{
    TestAuthority authority;
    const TestCertificate issued = authority.Issue(CertificateRequest());
    // Fixing both validity times makes the expected text independent of the moment the test runs.
    ASSERT_EQ(ASN1_TIME_set_string(X509_getm_notBefore(issued.certificate.get()), "20251211211000Z"), 1);
    ASSERT_EQ(ASN1_TIME_set_string(X509_getm_notAfter(issued.certificate.get()), "20261211211000Z"), 1);
    // The current TZ, or its absence, is saved so it can be put back after the loop.
    const char* savedZone = std::getenv("TZ");
    const std::string zone = savedZone != nullptr ? savedZone : "";
    const struct {
        const char* zone;
        wxLanguage language;
        const char* validity;
    } cases[] = {
        {"UTC0", wxLANGUAGE_ENGLISH_UK, "From 11 Dec 2025 at 21:10 to 11 Dec 2026 at 21:10"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", wxLANGUAGE_ENGLISH_UK, "From 11 Dec 2025 at 22:10 to 11 Dec 2026 at 22:10"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", wxLANGUAGE_FRENCH,
         "Du 11 d\u00e9c. 2025 \u00e0 22:10 au 11 d\u00e9c. 2026 \u00e0 22:10"},
    };
    wxString storedForm;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.validity);
        // tzset makes the new zone take effect for local-time conversion. CET in December is
        // UTC+1, so 21:10 UTC shows as 22:10.
        setenv("TZ", c.zone, 1);
        tzset();
        wxLocale locale;
        wxLocale::AddCatalogLookupPathPrefix(std::string(CORVANE_BUILD_DIR) + "/locale");
        ASSERT_TRUE(locale.Init(c.language, wxLOCALE_DONT_LOAD_DEFAULT));
        // The French catalog must load, while English may run without one.
        ASSERT_TRUE(locale.AddCatalog("corvane") || c.language != wxLANGUAGE_FRENCH);
        const CertificateInfo info(issued.certificate.get(), nullptr);
        const CertificateReviewContent content(info, "srv.example:4433", wxString(), false);
        // The row is found by its translated label, so the search also works under French.
        const auto row = std::find_if(content.rows.begin(), content.rows.end(),
                                      [](const auto& r) { return r.first == _("Validity:"); });
        ASSERT_NE(row, content.rows.end());
        EXPECT_EQ(row->second.utf8_string(), c.validity);
        // Whatever the locale, notAfter keeps the library's English form in GMT.
        EXPECT_EQ(Text(info.notAfter), "Dec 11 21:10:00 2026 GMT") << "the printed form stays the library's";
        // The first iteration's fingerprint becomes the reference every later zone and language
        // must equal.
        if (storedForm.empty())
            storedForm = info.fingerprint;
        EXPECT_EQ(info.fingerprint, storedForm);
    }
    // Restores the saved zone, or removes TZ if there was none.
    if (savedZone != nullptr)
        setenv("TZ", zone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Contains matches only whole entries separated by ';', allowing spaces around the separator.
// Fragments, a prefix and empty values on either side do not match.
TEST(StoredFingerprints, WholeEntriesOnly)
{
    const wxString first = "5:0:a:10:ab:1:2:3:4:5:6:7:8:9:a:b:c:d:e:f";
    const wxString second = "ff:0:a:10:ab:1:2:3:4:5:6:7:8:9:a:b:c:d:e:1";
    const struct {
        wxString known;
        wxString fingerprint;
        bool contained;
    } cases[] = {
        {first, first, true},
        {first + ";" + second, second, true},
        {first + " ; " + second, second, true},
        {first, first.Mid(2), false},         // a fragment of an accepted fingerprint
        {first + ";" + second, first.Left(30), false},
        {"", first, false},
        {first, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerFingerprints::Contains(c.known, c.fingerprint), c.contained) << c.known << " / " << c.fingerprint;
}

TEST(StoredFingerprints, DialogAnswers)
{
    const struct {
        int answer;
        const char* known;
        const char* stored;
    } cases[] = {
        {wxID_CANCEL, "a:b", "a:b"}, {wxID_OK, "a:b", "a:b"}, {wxID_ADD, "a:b", "a:b;c:d"},
        {wxID_ADD, "", "c:d"},       {wxID_YES, "a:b;e:f", "c:d"}, {wxID_NO, "a:b", "c:d"},
    };
    for (const auto& c : cases) {
        // ChangeFor turns a dialog answer into a change for Apply. Cancel and OK keep the list,
        // and Add appends with ';' or stands alone when the list is empty. Yes and No replace
        // everything with the new fingerprint.
        const auto change = ServerFingerprints::ChangeFor(c.answer);
        EXPECT_EQ(Text(ServerFingerprints::Apply(change, c.known, "c:d")), c.stored) << c.answer;
    }
}

// Stored entries and the form the review shows them in; anything that is not bytes in the
// stored form is shown untouched.
TEST(StoredFingerprints, ShownAsUpperCasePairs)
{
    // A group of one or two hex digits is padded to two uppercase digits, so "AB:c" shows as
    // "AB:0C". If any group is empty, longer, not hex or has a space or sign, the whole string is
    // shown unchanged.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"5:0:a:10:ab:ff", "05:00:0A:10:AB:FF"},
        {"AB:c", "AB:0C"},
        {"", ""},
        {"5::a", "5::a"},
        {"5:0:a:", "5:0:a:"},
        {"123:a", "123:a"},
        {"zz:a", "zz:a"},
        {" a:b", " a:b"},
        {"-1:a", "-1:a"},
        {"CN=x; O=y", "CN=x; O=y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(ServerFingerprints::ShownForm(c.stored)), c.shown) << c.stored;
}

// What a review dialog showed, and the answer it was given.
struct ReviewSeen {
    // Counts the times a review dialog was shown; it stays 0 when no review happened.
    int count = 0;
    wxString title;
    std::vector<std::string> texts;  // every static text, in creation order
    std::vector<int> buttons;
    int defaultButton = wxID_NONE;  // what Enter presses
    // This is the colour of the first static text found among the dialog's direct children.
    bool firstTextRed = false;
};

// The modal hook calls OnInvoked in place of running a shown review dialog modally. It returns the
// chosen answer as the dialog's result, so no user is needed.
class ExpectReview : public wxExpectModalBase<CertificateReviewDialog, ExpectReview> {
public:
    ExpectReview(int reply, ReviewSeen& seenCertificates, std::string image = "")
        : answer(reply), seen(seenCertificates), picture(std::move(image))
    {
    }

protected:
    int OnInvoked(CertificateReviewDialog* dialog) const override
    {
        ++seen.count;
        seen.title = dialog->GetTitle();
        if (const wxWindow* pressed = dialog->GetDefaultItem())
            seen.defaultButton = pressed->GetId();
        // Only direct children are looked at, so texts nested inside other windows are not
        // collected.
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* text = dynamic_cast<wxStaticText*>(child)) {
                if (seen.texts.empty())
                    seen.firstTextRed = text->GetForegroundColour() == *wxRED;
                // Wrapped lines are compared as one text.
                std::string label = Text(text->GetLabelText());
                std::replace(label.begin(), label.end(), '\n', ' ');
                seen.texts.push_back(label);
            }
            if (auto* button = dynamic_cast<wxButton*>(child))
                seen.buttons.push_back(button->GetId());
        }
        // A picture is taken only when an image name was given.
        if (!picture.empty())
            Picture(*dialog);
        return answer;
    }

private:
    // Shows the dialog so its layout is real, and checks that each child lies fully inside the
    // client area. It then saves the picture and hides the dialog again.
    void Picture(CertificateReviewDialog& dialog) const
    {
        dialog.Show();
        const wxRect client(dialog.GetClientSize());
        for (wxWindow* child : dialog.GetChildren())
            EXPECT_TRUE(client.Contains(child->GetRect())) << child->GetName() << " " << child->GetLabel();
        EXPECT_TRUE(SavesPicture(dialog, picture));
        dialog.Hide();
    }

    int answer;
    // This is held by reference, so the caller's ReviewSeen must outlive the expectation. The
    // const OnInvoked writes through it.
    ReviewSeen& seen;
    std::string picture;
};

std::string Shown(const std::string& stored)
{
    return Text(ServerFingerprints::ShownForm(wxString::FromUTF8(stored)));
}

bool Shows(const ReviewSeen& seen, const std::string& text)
{
    return std::find(seen.texts.begin(), seen.texts.end(), text) != seen.texts.end();
}

// The system store, judged on certificates from an authority made for the test.
class SystemStoreTest : public TlsFixture {
protected:
    // Sets up trust in only the root of this test's authority.
    SystemStoreTest() { TrustOnly(authority.Root().Pem()); }

    // Whether the check passes, and whether it had to ask.
    std::pair<bool, int> Check(const TestCertificate& certificate, const std::string& server)
    {
        ReviewSeen seen;
        // Optional makes the check pass whether or not a review appears. Answering Cancel means
        // only trust that needed no dialog can pass.
        const ExpectReview review = ExpectReview(wxID_CANCEL, seen).Optional();
        hook.AddExpectation(review);
        const CertificateInfo info(certificate.certificate.get(), nullptr);
        CertificateReviewDialogs dialogs;
        const bool trusted =
            CheckServerCertificate(info, wxString::FromUTF8(server), {task.fingerprints, task.policy, &dialogs});
        hook.CheckUnmetExpectations();
        return {trusted, seen.count};
    }

    TestAuthority authority;
};

// Only a certificate from the trusted authority for exactly the name as entered passes without a
// review; a port in the name already fails.
TEST_F(SystemStoreTest, OnlyTheConfiguredNameExactlyAsEnteredPasses)
{
    CertificateRequest expired;
    // The validity window runs from two days before issue to one day before, so the certificate is
    // already expired.
    expired.validFromSeconds = -2 * 86400;
    expired.validUntilSeconds = -86400;
    CertificateRequest otherName;
    otherName.commonName = "other.example";
    otherName.dnsNames = {"other.example"};
    const struct {
        const char* what;
        TestCertificate certificate;
        const char* server;
        bool trusted;
    } cases[] = {
        {"issued for the name", authority.Issue({}), "localhost", true},
        {"the name with a port", authority.Issue({}), "localhost:8443", false},
        {"another name of the same authority", authority.Issue(otherName), "localhost", false},
        {"expired", authority.Issue(expired), "localhost", false},
        {"self-signed", SelfSigned({}), "localhost", false},
        {"the authority itself", authority.Root(), "localhost", false},
    };
    for (const auto& c : cases) {
        const auto [trusted, reviews] = Check(c.certificate, c.server);
        EXPECT_EQ(trusted, c.trusted) << c.what;
        EXPECT_EQ(reviews, c.trusted ? 0 : 1) << c.what;
        // No fingerprint is stored in any case: store trust records nothing, and the Cancel answer
        // stores nothing.
        EXPECT_EQ(StoredFingerprints(c.server), "") << c.what;
    }
}

TEST_F(SystemStoreTest, SwitchedOffTheStoreIsNotAsked)
{
    // With the store switched off, even a certificate the test authority issued goes to a review.
    task.policy.systemStoreDisabled = true;
    const auto [trusted, reviews] = Check(authority.Issue({}), "localhost");
    EXPECT_FALSE(trusted);
    EXPECT_EQ(reviews, 1);
}

// Full connections to a server whose certificate no authority vouches for.
class ReviewTest : public TlsFixture {
protected:
    // Connects once, answering any review with the given value and optionally saving a picture of
    // it.
    bool ConnectAnswering(int answer, ReviewSeen& seen, const std::string& picture = "")
    {
        const ExpectReview review = ExpectReview(answer, seen, picture).Optional();
        hook.AddExpectation(review);
        TlsChannel channel(&task);
        const bool connected = channel.Connect(wxString::FromUTF8(server));
        hook.CheckUnmetExpectations();
        return connected;
    }

    // A '&' in a name is shown as it is, never taken for a mnemonic.
    static CertificateRequest NameWithAmpersand()
    {
        CertificateRequest request;
        request.commonName = "localhost & co";
        return request;
    }

    // Member order matters. The certificate must exist before the server that presents it, and the
    // server before its port is read.
    const TestCertificate certificate = SelfSigned(NameWithAmpersand());
    TlsTestServer peer{PeerBehaviour::Serve, certificate};
    const std::string server = "localhost:" + std::to_string(peer.Port());
    // These are fingerprints of two unrelated certificates, used as earlier stored entries.
    const std::string otherA = SelfSigned({}).Fingerprint();
    const std::string otherB = SelfSigned({}).Fingerprint();
};

TEST_F(ReviewTest, UnknownThenYesStoresAndTheNextConnectionIsSilent)
{
    ReviewSeen seen;
    // With nothing stored for the server, the dialog reports an unknown certificate.
    EXPECT_TRUE(ConnectAnswering(wxID_YES, seen, "certificate-review-unknown"));
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(Text(seen.title), server + " - Review SSL certificate");
    EXPECT_EQ(seen.texts.front(), "The certificate used by " + server + " is unknown.");
    EXPECT_FALSE(seen.firstTextRed);
    EXPECT_TRUE(Shows(seen, Shown(certificate.Fingerprint())));
    EXPECT_FALSE(Shows(seen, certificate.Fingerprint())) << "the stored form is not what people compare";
    EXPECT_TRUE(Shows(seen, "CN=localhost & co; O=Corvane Tests"));
    // An unknown certificate offers Yes and Cancel, with Cancel as the default so Enter refuses.
    EXPECT_EQ(seen.buttons, (std::vector<int>{wxID_YES, wxID_CANCEL}));
    EXPECT_EQ(seen.defaultButton, wxID_CANCEL);
    EXPECT_EQ(StoredFingerprints(server), certificate.Fingerprint());

    // The fingerprint stored by the Yes lets this connection pass with no review, so the Cancel
    // answer is never used.
    ReviewSeen again;
    EXPECT_TRUE(ConnectAnswering(wxID_CANCEL, again));
    EXPECT_EQ(again.count, 0);
}

TEST_F(ReviewTest, ChangedThenAddKeepsBoth)
{
    // One stored fingerprint that differs makes the dialog report a change. It shows the red first
    // text, the "Previous fingerprint:" label and an extra Add button.
    StoreFingerprints(server, otherA);
    ReviewSeen seen;
    EXPECT_TRUE(ConnectAnswering(wxID_ADD, seen));
    EXPECT_TRUE(seen.firstTextRed);
    EXPECT_EQ(seen.texts.front(), "The certificate used by " + server +
                                      " has changed. If the server certificate has not been changed, this is a "
                                      "potential security breach.");
    EXPECT_TRUE(Shows(seen, "Previous fingerprint:") && Shows(seen, Shown(otherA)));
    EXPECT_EQ(seen.buttons, (std::vector<int>{wxID_YES, wxID_CANCEL, wxID_ADD}));
    EXPECT_EQ(seen.defaultButton, wxID_CANCEL);
    EXPECT_EQ(StoredFingerprints(server), otherA + ";" + certificate.Fingerprint());
}

TEST_F(ReviewTest, ChangedWithSeveralKnownThenYesKeepsOnlyTheNewOne)
{
    // With two stored fingerprints the label becomes "Known fingerprints:" and lists both.
    StoreFingerprints(server, otherA + ";" + otherB);
    ReviewSeen seen;
    EXPECT_TRUE(ConnectAnswering(wxID_YES, seen, "certificate-review-changed"));
    EXPECT_TRUE(Shows(seen, "Known fingerprints:") && Shows(seen, Shown(otherA)) && Shows(seen, Shown(otherB)));
    EXPECT_FALSE(Shows(seen, "Previous fingerprint:"));
    EXPECT_EQ(StoredFingerprints(server), certificate.Fingerprint());
}

TEST_F(ReviewTest, TheSecondOfTwoStoredFingerprintsMatches)
{
    // A match on the second entry is enough for a silent connection.
    StoreFingerprints(server, otherA + ";" + certificate.Fingerprint());
    ReviewSeen seen;
    EXPECT_TRUE(ConnectAnswering(wxID_CANCEL, seen));
    EXPECT_EQ(seen.count, 0);
}

TEST_F(ReviewTest, CancelStoresNothingAndRecordsNoError)
{
    ReviewSeen seen;
    EXPECT_FALSE(ConnectAnswering(wxID_CANCEL, seen));
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(StoredFingerprints(server), "");
    // A refusal by the user is not recorded as an error on the task.
    EXPECT_EQ(FirstError(task), "none");
}

TEST_F(ReviewTest, PolicyOffersOnlyOkAndNothingItAnswersConnects)
{
    // When the policy forbids untrusted certificates, only OK is offered. Even Yes or Add returned
    // through the hook neither connects nor stores.
    task.policy.forbidUntrusted = true;
    for (int answer : {wxID_OK, wxID_YES, wxID_ADD}) {
        ReviewSeen seen;
        EXPECT_FALSE(ConnectAnswering(answer, seen, answer == wxID_OK ? "certificate-review-policy" : ""));
        EXPECT_EQ(seen.buttons, std::vector<int>{wxID_OK});
        EXPECT_EQ(seen.texts.back(), "Your policy does not allow you to accept an untrusted certificate.");
    }
    EXPECT_EQ(StoredFingerprints(server), "");
}

TEST_F(TlsFixture, NoPeerCertificateIsReportedInABox)
{
    // A channel that never connected has no peer certificate, which is reported in a plain message
    // box.
    wxExpectModal<wxMessageDialog> box(wxID_OK);
    hook.AddExpectation(box);
    TlsChannel channel(&task);
    CertificateReviewDialogs dialogs;
    EXPECT_FALSE(VerifyServerCertificate(channel, {task.fingerprints, task.policy, &dialogs}));
}

TEST_F(TlsFixture, NoServerNameRefusesWithoutAQuestion)
{
    const TestCertificate certificate = SelfSigned({});
    CertificateReviewDialogs dialogs;
    EXPECT_FALSE(CheckServerCertificate(CertificateInfo(certificate.certificate.get(), nullptr), wxString(),
                                        {task.fingerprints, task.policy, &dialogs}));
}

// The user's yes holds for the connection even where it cannot be remembered.
TEST_F(ReviewTest, AStoreThatCannotBeWrittenStillConnectsAndSaysSo)
{
    // The fingerprint store refuses writes. The Yes answer still lets this connection through, and
    // the failure to remember it goes to the log.
    task.fingerprints.writable = false;
    LogCapture log;
    ReviewSeen seen;
    EXPECT_TRUE(ConnectAnswering(wxID_YES, seen));
    EXPECT_TRUE(log.Contains("Unable to store the certificate fingerprint of " + server));
}

}  // namespace
