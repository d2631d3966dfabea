#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class QFileDialog;
class QLineEdit;
class QToolButton;

// A file-name field: an edit box, a browse button that opens the file-open
// dialog for sound files, and a drop target for files from the desktop.
class FilenameEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString fieldName READ fieldName WRITE setFieldName)

public:
    explicit FilenameEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    // The folder the dialog opens in when the field names no existing
    // folder; a relative path is taken from the current directory.
    QString initialDir() const { return FInitialDir; }
    void setInitialDir(const QString& folder) { FInitialDir = folder; }

    // What a screen reader calls the field, such as "Звук события": the edit
    // box's name; the browse button is "Выбрать звук события".
    QString fieldName() const;
    void setFieldName(const QString& name);

    QLineEdit* lineEdit() const { return FEdit; }

    // The browse dialog as the browse button opens it, for the field's text.
    std::unique_ptr<QFileDialog> createDialog();

    static QString dialogTitle();
    static QString dialogFilter();
    // Why a chosen or dropped file whose path holds "|" is refused: the
    // program's playlists separate files with it, so it could never play.
    static QString separatorRefusal(const QString& file);

public slots:
    void browse();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Sets the text, or refuses the file in the standard error box.
    bool takeChosenFile(const QString& file);

    QString FInitialDir;
    QLineEdit* FEdit;
    QToolButton* FBrowse;
};
