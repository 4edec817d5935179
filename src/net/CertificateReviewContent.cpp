// SPDX-License-Identifier: MIT
#include "net/CertificateReviewContent.h"

#include "net/CertificateInfo.h"
#include "net/ServerFingerprints.h"

#include <wx/intl.h>

namespace {

// A SHA-256 fingerprint in upper-case pairs is 95 characters: two lines keep the dialog narrow.
constexpr size_t kPairsPerLine = 16;
constexpr size_t kPairWidth = 3;  // "AB:"

wxString InTwoLines(const wxString& pairs)
{
    // 16 pairs of 3 characters make split 48. A 95-character SHA-256 text becomes its first 47
    // characters (16 pairs without the last ':'), a line break, then the 47 characters after the
    // colon at position 47. Texts of 48 characters or fewer are left as they are.
    const size_t split = kPairsPerLine * kPairWidth;
    if (pairs.length() <= split)
        return pairs;
    return pairs.Left(split - 1) + "\n" + pairs.Mid(split);
}

// A moment in the user's language and time zone: "11 Dec 2026 at 22:10", "11 déc. 2026 à 22:10".
wxString LocalTimeText(const wxDateTime& moment)
{
    // %d gives the day without a leading zero. The month name and year come from the locale
    // through Format, in the local time zone.
    const wxString date = wxString::Format("%d %s", moment.GetDay(), moment.Format("%b %Y"));
    return wxString::Format(_("%s at %s"), date, moment.Format("%H:%M"));
}

wxString ValidityText(const CertificateInfo& info)
{
    // Both moments must parse; otherwise the library's English GMT texts are shown instead.
    if (info.validFrom.IsValid() && info.validUntil.IsValid())
        return wxString::Format(_("From %s to %s"), LocalTimeText(info.validFrom), LocalTimeText(info.validUntil));
    return wxString::Format(_("From %s to %s"), info.notBefore, info.notAfter);
}

}  // namespace

CertificateReviewContent::CertificateReviewContent(const CertificateInfo& info, const wxString& serverName,
                                                   const wxString& known, bool policyForbids)
    : changed(!known.empty())
{
    title = serverName + " - " + _("Review SSL certificate");
    // Any non-empty stored text means the server had a certificate before, so this one counts as
    // changed.
    if (changed) {
        const wxString format = _("The certificate used by %s has changed.") +
                                _(" If the server certificate has not been changed, this is a potential security breach.");
        firstText = wxString::Format(format, serverName);
    } else {
        firstText = wxString::Format(_("The certificate used by %s is unknown."), serverName);
    }

    rows.emplace_back(_("Certificate name:"), info.subject);
    rows.emplace_back(_("Issuer name:"), info.issuer);
    rows.emplace_back(_("Serial number:"), info.serial);
    rows.emplace_back(_("Validity:"), ValidityText(info));
    rows.emplace_back(_("Fingerprint:"), ServerFingerprints::ShownForm(info.fingerprint));
    if (!info.sha256Fingerprint.empty())
        rows.emplace_back(_("SHA-256 fingerprint:"), InTwoLines(info.sha256Fingerprint));
    if (changed) {
        const wxArrayString entries = ServerFingerprints::Split(known);
        // A single stored entry, or text from which Split yields nothing, shows as one previous
        // fingerprint. Several entries get one row each, and only the first row is labelled.
        if (entries.size() <= 1) {
            const wxString previous = entries.empty() ? known : entries[0];
            rows.emplace_back(_("Previous fingerprint:"), ServerFingerprints::ShownForm(previous));
        } else {
            for (size_t i = 0; i < entries.size(); ++i)
                rows.emplace_back(i == 0 ? _("Known fingerprints:") : wxString(), ServerFingerprints::ShownForm(entries[i]));
        }
    }

    // The policy outranks a change: it leaves only OK, whatever was stored.
    if (policyForbids) {
        secondText = _("Your policy does not allow you to accept an untrusted certificate.");
        buttons = Buttons::OkOnly;
    } else if (changed) {
        secondText = _("Do you want to continue connecting and replace the certificate associated with this server? "
                       "If this is a cluster server, you can also add this new certificate and keep the previous one.");
        buttons = Buttons::YesCancelAdd;
    } else {
        secondText = _("Do you want to continue connecting and associate the certificate with this server?");
        buttons = Buttons::YesCancel;
    }
}
