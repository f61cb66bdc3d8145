#include "view/pictures.h"

#include <QLinearGradient>
#include <QPainter>

QPixmap picture(const QByteArray& name, const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(QPoint(0, 0), size);
    if (name == "icon") {
        p.setBrush(QColor(24, 74, 140));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(size.height() * 2 / 3);
        p.setFont(font);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("Z"));
        return pixmap;
    }
    if (name == "maker-logo") {
        p.setPen(QColor(24, 74, 140));
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(size.height() - 6);
        p.setFont(font);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("ZORV"));
        return pixmap;
    }
    QLinearGradient sky(r.topLeft(), r.bottomRight());
    sky.setColorAt(0, QColor(16, 52, 112));
    sky.setColorAt(1, QColor(70, 140, 210));
    p.fillRect(r, sky);
    // Faint stripes; smoothing them is not worth its cost at start-up.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(255, 255, 255, 40));
    for (int x = -size.height(); x < size.width(); x += 18) {
        p.drawLine(x, size.height(), x + size.height(), 0);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    if (name == "cover") {
        font.setPixelSize(26);
        p.setFont(font);
        p.drawText(r.adjusted(0, -20, 0, -20), Qt::AlignCenter,
                   QStringLiteral("Zorv VoIP Gateway"));
        font.setBold(false);
        font.setPixelSize(13);
        p.setFont(font);
        p.drawText(r.adjusted(0, 30, 0, 30), Qt::AlignCenter,
                   QStringLiteral("Connect to a gateway to see its settings"));
        return pixmap;
    }
    font.setPixelSize(22);
    p.setFont(font);
    p.drawText(r.adjusted(20, 0, 0, -14), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Zorv Configuration"));
    font.setBold(false);
    font.setPixelSize(12);
    p.setFont(font);
    const QString line = name == "banner-dial-up" ? QStringLiteral("Dial-up VoIP gateway")
                                                  : QStringLiteral("VoIP gateway setup");
    p.drawText(r.adjusted(22, 30, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, line);
    return pixmap;
}
