#include "ComboDropDown.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QProxyStyle>

namespace {

// The box's own look, with its list dropped down as a list: Qt's boxes read
// this hint to choose between a menu and a list that keeps maxVisibleItems.
class ListDropDownStyle : public QProxyStyle {
public:
    explicit ListDropDownStyle(const QString& look)
        : QProxyStyle(look)
    {
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

} // namespace

void LimitDropDownToMaxVisibleItems(QComboBox& box)
{
    // One style per look for all the boxes; a style sheet on each box (Qt's
    // other way to ask for this) costs every box a style of its own and its
    // rule caches, about 60 KiB a box. A widget does not own its style: these
    // last as long as the application.
    static QHash<QString, QPointer<QStyle>> styles;
    const QString look = box.style()->name();
    QPointer<QStyle>& style = styles[look];
    if (!style) {
        style = new ListDropDownStyle(look);
        style->setParent(QCoreApplication::instance());
    }
    box.setStyle(style);
}
