// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gui/osd.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace platform {

namespace {

    constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

    class OverlayWindow : public QWidget {
    public:
        explicit OverlayWindow(const QString& text)
            : QWidget(nullptr,
                Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowTransparentForInput
                    | Qt::WindowDoesNotAcceptFocus)
            , text_(text)
        {
            setObjectName(QStringLiteral("osdText"));
            setAttribute(Qt::WA_TranslucentBackground);
            setAttribute(Qt::WA_ShowWithoutActivating);
            setAttribute(Qt::WA_TransparentForMouseEvents);
            font_ = QFont(QStringLiteral("Arial Black"), 12);
            font_.setWeight(QFont::Black);
            const QFontMetrics fm(font_);
            resize(fm.horizontalAdvance(text_) + 4, fm.height() + 2);
            // Without a compositing window manager a translucent window shows a black box; a mask
            // of the glyphs keeps everything around the letters see-through either way.
            QBitmap mask(size());
            mask.fill(Qt::color0);
            {
                QPainter p(&mask);
                p.setFont(font_);
                p.setPen(Qt::color1);
                p.drawText(rect(), kTextFlags, text_);
            }
            setMask(mask);
        }

    protected:
        void paintEvent(QPaintEvent* /*event*/) override
        {
            QPainter p(this);
            p.setFont(font_);
            p.setPen(QColor(0, 255, 0));
            // Plain text drawing: the string is never read as markup.
            p.drawText(rect(), kTextFlags, text_);
        }

    private:
        QString text_;
        QFont font_;
    };

} // namespace

void OverlayDesktopText::show(const QString& text, QPoint pos)
{
    OverlayWindow window(text);
    window.move(pos);
    window.show();

    // The wait handles events, so timer ticks and clicks run (and may nest) meanwhile. A timer
    // at the end of the two seconds wakes the wait up when nothing else happens.
    QElapsedTimer since;
    since.start();
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(kShowMs + 1);
    while (since.elapsed() <= kShowMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    window.hide();
}

} // namespace platform
