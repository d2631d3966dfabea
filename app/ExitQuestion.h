#pragma once

class QWidget;

// Asked after a save at exit has failed and its error has been shown:
// whether to exit without saving. True for "Выйти"; "Остаться" (the default,
// and Escape) keeps the program running with nothing lost. Without it a folder
// that stays read-only, or a full disk, would keep the program from ending.
// True at once, asking nothing, while dialogs are off (the session ends).
bool ConfirmExitWithoutSaving(QWidget* parent);
