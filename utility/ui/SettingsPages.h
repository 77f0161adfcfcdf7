#pragma once
// Puts the settings pages on the main form's tabs (basic, projector, network, RS-485), shows
// the record on them when the form asks, and makes the export and import buttons the
// whole-settings commands.
namespace talvo {

class CMainForm;

void InstallSettingsPages(CMainForm& form);

} // namespace talvo
