#include "DesktopServices.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

class SystemDesktopServices : public DesktopServices {
public:
    void openUrl(const QString& target) override
    {
        // fromUserInput keeps "mailto:" and "https:" as they are and gives a
        // bare "www.example.org" the scheme the shell would assume.
        QDesktopServices::openUrl(QUrl::fromUserInput(target));
    }
};

DesktopServices* replacement = nullptr;

} // namespace

DesktopServices& CurrentDesktopServices()
{
    static SystemDesktopServices system;
    return replacement ? *replacement : system;
}

void SetDesktopServices(DesktopServices* services)
{
    replacement = services;
}
