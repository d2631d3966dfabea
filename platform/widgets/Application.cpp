#include "Application.h"

#include "Exception.h"

#include <QFontDatabase>
#include <QMessageBox>

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setFont(desktopFont());
}

namespace {

void showCurrentException()
{
    try {
        throw;
    } catch (const Exception& error) {
        Application::showException(error.message());
    } catch (const std::exception& error) {
        Application::showException(QString::fromUtf8(error.what()));
    }
}

} // namespace

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception&) {
        showCurrentException();
    }
    return false;
}

void Application::runHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception&) {
        showCurrentException();
    }
}

void Application::showException(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, applicationDisplayName(), message, QMessageBox::Ok);
    box.exec();
}

QFont Application::desktopFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}
