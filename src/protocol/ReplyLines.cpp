// SPDX-License-Identifier: MIT
#include "protocol/ReplyLines.h"

#include "protocol/ReplyCodes.h"

namespace {

constexpr size_t kCodeDigits = 3;
constexpr size_t kStatusHeadLength = 1 + kCodeDigits;  // status character and code

bool IsDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

bool CodeFitsStatus(wxUniChar status, uint32_t code)
{
    if (status == '+')
        return code >= ReplyCode::kFirstSuccess && code <= ReplyCode::kLastSuccess;
    if (status == '-')
        return code >= ReplyCode::kFirstFailure && code <= ReplyCode::kLastFailure;
    return false;
}

}  // namespace

bool ParseStatusLine(const wxString& line, StatusLine& out)
{
    if (line.length() < kStatusHeadLength)
        return false;
    if (line.length() > kStatusHeadLength && line[kStatusHeadLength] != ' ')
        return false;
    uint32_t code = 0;
    for (size_t i = 1; i < kStatusHeadLength; ++i) {
        if (!IsDigit(line[i]))
            return false;
        code = code * 10 + static_cast<uint32_t>(line[i].GetValue() - '0');
    }
    if (!CodeFitsStatus(line[0], code))
        return false;
    out.status = line[0];
    out.code = code;
    out.text = line.length() > kStatusHeadLength ? line.Mid(kStatusHeadLength + 1) : wxString();
    return true;
}

bool ParseInputDataSize(const wxString& digits, uint32_t& size)
{
    if (digits.empty())
        return false;
    uint64_t value = 0;
    for (const wxUniChar c : digits) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + static_cast<uint64_t>(c.GetValue() - '0');
        if (value > UINT32_MAX)
            return false;
    }
    size = static_cast<uint32_t>(value);
    return true;
}

wxString QuoteProtocolArg(const wxString& text)
{
    if (!text.empty() && text.Find(' ') == wxNOT_FOUND)
        return text;
    wxString doubled = text;
    doubled.Replace("'", "''");
    return "'" + doubled + "'";
}
