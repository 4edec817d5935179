// SPDX-License-Identifier: MIT
#include "task/TaskSteps.h"

#include "base/ProductIdentity.h"

#include <wx/intl.h>

namespace {

// There are kLastStep + 1 = 19 entries, indexed by the RunStep value. wxTRANSLATE only marks the
// texts for translation; the lookup happens in StepText.
const char* const kStepTexts[kLastStep + 1] = {
    wxTRANSLATE("Resolving proxy name"),
    wxTRANSLATE("Connecting to proxy"),
    wxTRANSLATE("Connecting to %s server (through proxy)"),
    wxTRANSLATE("Resolving server name"),
    wxTRANSLATE("Connecting to %s server"),
    wxTRANSLATE("Establishing SSL connection"),
    wxTRANSLATE("Authenticating user"),
    wxTRANSLATE("Negociating parameters"),
    wxTRANSLATE("Retrieving %s sessions"),
    wxTRANSLATE("Retrieving %s configuration"),
    wxTRANSLATE("Retrieving %s icons"),
    wxTRANSLATE("Retrieving Exchange zone access"),
    wxTRANSLATE("Opening %s session"),
    wxTRANSLATE("Retrieving %s session name"),
    wxTRANSLATE("Connecting to %s session"),
    wxTRANSLATE("Retrieving %s packages"),
    wxTRANSLATE("Extracting %s packages"),
    wxTRANSLATE("Analyzing %s configuration"),
    wxTRANSLATE("Done"),
};

}  // namespace

wxString StepText(RunStep step)
{
    const int index = static_cast<int>(step);
    // For example, -1 or 19 gives an empty string.
    if (index < 0 || index > kLastStep)
        return wxString();
    // Translation comes before the product name is filled in, so translated texts must keep the %s
    // placeholder.
    wxString text = wxGetTranslation(kStepTexts[index]);
    // Replace substitutes every %s, and texts without one stay unchanged.
    text.Replace("%s", kProductName);
    return text;
}
