// The load and save prompts for a package-list customization file: a boxed dialog with the
// file-name field, the "Include package removals" check box, OK and Cancel. The file name and
// the check box keep their values from prompt to prompt (EditPath, IncludeRemovals).
#pragma once

namespace kavelo {

struct Kavelo;

// Keys r and R: on OK, ReadCustomization of the named file.
void LoadPrompt(Kavelo& k);
// Keys w and W: on OK, WriteCustomization of the additions, then with the check box set of
// the removals.
void SavePrompt(Kavelo& k);

}  // namespace kavelo
