// The settings' controls of the main window: each shows the clock's setting
// and writes its change back at once, as the clock acts on it at once.
#include "TfrmMain.h"
#include "ui_TfrmMain.h"

#include "Application.h"
#include "ChoiceLists.h"
#include "Clock.h"
#include "ControlColor.h"

namespace {

// Only a control that differs is set: setting it again would move the cursor of a field being typed in.
template <class Field>
void ShowText(Field& field, const QString& text)
{
    if (field.text() != text)
        field.setText(text);
}

} // namespace

// number must be from 0 to SlotCount - 1, as in the loops that call this; it is the same number
// that indexes settings.Slots and goes to SetSlot.
QComboBox* TfrmMain::Slot(int number) const
{
    QComboBox* const boxes[ChoiceLists::SlotCount] = {FUi->cbo0, FUi->cbo1, FUi->cbo2, FUi->cbo3, FUi->cbo4,
                                                      FUi->cbo5, FUi->cbo6, FUi->cbo7, FUi->cbo8, FUi->cbo9};
    return boxes[number];
}

// Runs once before ConnectSettings, when nothing is written back yet, then on each
// settingsChanged. From then on a control changed here does write to the clock, but only the value
// just read from it. Qt's setters stay silent when nothing differs, which ends the round: a tick
// by the user sets Alarm, and setChecked(true) on the ticked box emits nothing.
void TfrmMain::ShowSettings()
{
    const SSettings& settings = FClock.Settings();
    FUi->cboConstant->setCurrentIndex(settings.Constant);
    FUi->chkAlarm->setChecked(settings.Alarm);
    ShowText(*FUi->txtAlarm, settings.Time);
    ShowText(*FUi->txtAlarmFile, settings.File);
    ShowText(*FUi->txtWelcome, settings.Welcome);
    FUi->chkPopups->setChecked(settings.Popup);
    for (int number = 0; number < ChoiceLists::SlotCount; ++number)
        Slot(number)->setCurrentIndex(settings.Slots[number]);
    // Autostart is asked of the clock itself, not of its settings; chkAutostartClick makes the
    // same comparison, so showing it here does not set it again.
    FUi->chkAutostart->setChecked(FClock.Autostart());
    FUi->chkQuiet->setChecked(settings.Quiet);
    ShowText(*FUi->txtQuietFrom, settings.QuietFrom);
    ShowText(*FUi->txtQuietTo, settings.QuietTo);
    FUi->chkQuietEvents->setChecked(settings.QuietEvents);
    FUi->chkDoNotDisturb->setChecked(settings.DoNotDisturb);
    FUi->cboVoice->setCurrentIndex(settings.Voice);
    ShowVoiceFailure();
}

void TfrmMain::ShowVoiceFailure()
{
    FUi->lblVoiceFailure->setVisible(FClock.SystemVoiceFails());
}

// With chkQuiet off and chkDoNotDisturb on, the two time fields are disabled but chkQuietEvents is
// enabled. Only the enabling changes: a disabled tick keeps its value, and so does the clock's
// setting. The constructor calls this once too, since a box that already matches its setting emits
// no toggled.
void TfrmMain::chkQuietClick()
{
    const bool hours = FUi->chkQuiet->isChecked();
    SetControlEnabled(*FUi->txtQuietFrom, hours);
    SetControlEnabled(*FUi->txtQuietTo, hours);
    FUi->lblQuietTo->setEnabled(hours);
    // The reminders' tick belongs to both ways of keeping quiet.
    FUi->chkQuietEvents->setEnabled(hours || FUi->chkDoNotDisturb->isChecked());
}

void TfrmMain::ConnectSettings()
{
    connect(&FClock, &Clock::settingsChanged, this, [this] { ShowSettings(); });

    connect(FUi->cboConstant, &QComboBox::currentIndexChanged, this,
            [this](int index) { FClock.Set(&SSettings::Constant, index); });
    // toggled, not clicked: a change made by the program runs the handler too.
    connect(FUi->chkAlarm, &QCheckBox::toggled, this, Application::guarded([this] { chkAlarmClick(); }));
    connect(FUi->chkAlarm, &QCheckBox::toggled, this, [this](bool on) { FClock.Set(&SSettings::Alarm, on); });
    // textChanged comes with every keystroke, so a half-typed time such as "7:" is passed on to
    // the clock too. The value is read with text(), the same reading ShowText compares, so a text
    // the clock keeps as given comes back equal and the cursor stays put.
    connect(FUi->txtAlarm, &QLineEdit::textChanged, this,
            [this] { FClock.Set(&SSettings::Time, FUi->txtAlarm->text()); });
    connect(FUi->txtAlarmFile->lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString& file) { FClock.Set(&SSettings::File, file); });
    connect(FUi->txtWelcome->lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString& file) { FClock.Set(&SSettings::Welcome, file); });
    connect(FUi->chkPopups, &QCheckBox::toggled, this, [this](bool on) { FClock.Set(&SSettings::Popup, on); });
    // number is captured by value, as each handler outlives the loop variable.
    for (int number = 0; number < ChoiceLists::SlotCount; ++number)
        connect(Slot(number), &QComboBox::currentIndexChanged, this,
                [this, number](int index) { FClock.SetSlot(number, index); });
    connect(FUi->chkAutostart, &QCheckBox::toggled, this, Application::guarded([this] { chkAutostartClick(); }));
    // Both ticks decide whether chkQuietEvents is enabled, so either one runs the whole check.
    for (QCheckBox* quiet : {FUi->chkQuiet, FUi->chkDoNotDisturb})
        connect(quiet, &QCheckBox::toggled, this, [this] { chkQuietClick(); });
    connect(FUi->chkQuiet, &QCheckBox::toggled, this, [this](bool on) { FClock.Set(&SSettings::Quiet, on); });
    connect(FUi->txtQuietFrom, &QLineEdit::textChanged, this,
            [this] { FClock.Set(&SSettings::QuietFrom, FUi->txtQuietFrom->text()); });
    connect(FUi->txtQuietTo, &QLineEdit::textChanged, this,
            [this] { FClock.Set(&SSettings::QuietTo, FUi->txtQuietTo->text()); });
    connect(FUi->chkQuietEvents, &QCheckBox::toggled, this,
            [this](bool on) { FClock.Set(&SSettings::QuietEvents, on); });
    connect(FUi->chkDoNotDisturb, &QCheckBox::toggled, this,
            [this](bool on) { FClock.Set(&SSettings::DoNotDisturb, on); });
    connect(FUi->cboVoice, &QComboBox::currentIndexChanged, this,
            [this](int index) { FClock.Set(&SSettings::Voice, index); });
    // A signal of its own, so the label can change without all the settings being shown again.
    connect(&FClock, &Clock::voiceFailureChanged, this, [this] { ShowVoiceFailure(); });
}
