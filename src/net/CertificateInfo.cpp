// SPDX-License-Identifier: MIT
#include "net/CertificateInfo.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <wx/intl.h>

#include <ctime>
#include <memory>

namespace {

// RFC 2253 escaping with UTF-8 output, most specific component first, short field names,
// unknown fields dumped, components separated by "; " and multi-valued parts by " + ".
constexpr unsigned long kNamePrintFlags = ASN1_STRFLGS_RFC2253 | XN_FLAG_DN_REV | XN_FLAG_FN_SN |
                                          XN_FLAG_DUMP_UNKNOWN_FIELDS | XN_FLAG_SEP_SPLUS_SPC;
static_assert(kNamePrintFlags == 0x1130317);

using MemoryBio = std::unique_ptr<BIO, decltype(&BIO_free)>;

MemoryBio NewMemoryBio()
{
    return MemoryBio(BIO_new(BIO_s_mem()), &BIO_free);
}

wxString BioText(BIO* bio)
{
    char* data = nullptr;
    // The memory BIO's bytes are not zero-terminated, so the returned length bounds the
    // conversion. If nothing was printed, the text is empty.
    const long length = BIO_get_mem_data(bio, &data);
    if (length <= 0 || data == nullptr)
        return wxString();
    const wxString text = wxString::FromUTF8(data, static_cast<size_t>(length));
    // Invalid UTF-8 still shows something recognisable rather than nothing.
    return text.empty() ? wxString(data, wxConvISO8859_1, static_cast<size_t>(length)) : text;
}

wxString NameText(const X509_NAME* name)
{
    MemoryBio bio = NewMemoryBio();
    // A missing name, a BIO that could not be made, or a failed print each give an empty text.
    if (name == nullptr || !bio || X509_NAME_print_ex(bio.get(), name, 0, kNamePrintFlags) < 0)
        return wxString();
    return BioText(bio.get());
}

wxString TimeText(const ASN1_TIME* time)
{
    MemoryBio bio = NewMemoryBio();
    if (time == nullptr || !bio || ASN1_TIME_print(bio.get(), time) != 1)
        return wxString();
    return BioText(bio.get());
}

wxDateTime TimeValue(const ASN1_TIME* time)
{
    // ASN1_TIME_to_tm fills a broken-down UTC time. timegm reads it as UTC, where mktime would
    // apply the local zone.
    struct tm utc {};
    if (time == nullptr || ASN1_TIME_to_tm(time, &utc) != 1)
        return wxDateTime();
    const time_t seconds = timegm(&utc);
    // timegm's -1 is taken as failure and gives an invalid wxDateTime.
    return seconds == static_cast<time_t>(-1) ? wxDateTime() : wxDateTime(seconds);
}

wxString SerialText(const ASN1_INTEGER* serial)
{
    if (serial == nullptr)
        return _("(Unknown)");
    // The serial's raw content bytes, in HexGroups form.
    return HexGroups(ASN1_STRING_get0_data(serial), static_cast<size_t>(ASN1_STRING_length(serial)));
}

wxString DigestText(const X509* certificate, const EVP_MD* digest, bool pairs)
{
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, digest, bytes, &length) != 1)
        return wxString();
    // Without `pairs`, the digest takes the stored HexGroups form. With it, each byte gets two
    // upper-case digits: bytes 0A FF give "0A:FF" rather than "a:ff".
    if (!pairs)
        return HexGroups(bytes, length);
    wxString text;
    for (unsigned int i = 0; i < length; ++i)
        text += wxString::Format(i == 0 ? "%02X" : ":%02X", bytes[i]);
    return text;
}

}  // namespace

// Example: bytes 00 1B 0A give "0:1b:a"; an empty input gives an empty text.
wxString HexGroups(const unsigned char* bytes, size_t length)
{
    wxString text;
    for (size_t i = 0; i < length; ++i)
        text += wxString::Format(i == 0 ? "%x" : ":%x", bytes[i]);
    return text;
}

CertificateInfo::CertificateInfo(SSL* session)
{
    if (session == nullptr)
        return;
    // The session keeps its reference to the certificate and the chain.
    certificate = SSL_get0_peer_certificate(session);
    chain = SSL_get_peer_cert_chain(session);
    Fill();
}

CertificateInfo::CertificateInfo(X509* peerCertificate, STACK_OF(X509) * peerChain)
    : certificate(peerCertificate), chain(peerChain)
{
    Fill();
}

void CertificateInfo::Fill()
{
    // Without a certificate, every text stays empty and both dates stay invalid.
    if (certificate == nullptr)
        return;
    subject = NameText(X509_get_subject_name(certificate));
    issuer = NameText(X509_get_issuer_name(certificate));
    notBefore = TimeText(X509_get0_notBefore(certificate));
    notAfter = TimeText(X509_get0_notAfter(certificate));
    validFrom = TimeValue(X509_get0_notBefore(certificate));
    validUntil = TimeValue(X509_get0_notAfter(certificate));
    serial = SerialText(X509_get0_serialNumber(certificate));
    // An empty fingerprint is what VerifyServerCertificate takes to mean no certificate or no
    // digest.
    fingerprint = DigestText(certificate, EVP_sha1(), false);
    sha256Fingerprint = DigestText(certificate, EVP_sha256(), true);
}
