#pragma once

class PrintJob;
class QWidget;
class SettingsStore;

namespace PrintPreview {

// Shows the page of `job` in the print preview dialog, at the user's zoom
// (kept in `settings` when given); true when the user printed from it.
bool show(PrintJob &job, QWidget *parent, SettingsStore *settings);

} // namespace PrintPreview
