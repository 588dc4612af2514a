#include "platform/appkit/live/LiveScreens.h"

#include <QScreen>
#include <QUuid>
#include <cmath>

namespace appkit::live {

namespace {
// A fixed namespace for display UUIDs, so the same monitor gets the same UUID in every run.
const QUuid DISPLAY_NAMESPACE("{6c1f3b0e-2a57-4e8d-9b43-5d0c8e71a2f4}");
}  // namespace

Rect FlippedCoordinates::fromQt(const QRect& r) const {
    return Rect::make(r.x() - left_, bottom_ - (r.y() + r.height()), r.width(), r.height());
}

QRect FlippedCoordinates::toQt(const Rect& r) const {
    return QRect(static_cast<int>(std::lround(r.minX())) + left_, bottom_ - static_cast<int>(std::lround(r.maxY())),
                 static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
}

QString cleanEdidText(QString text) {
    while (text.endsWith(QLatin1Char('-'))) text.chop(1);
    return text.trimmed();
}

QString screenDisplayName(const QString& manufacturer, const QString& model, const QString& connector) {
    const QString maker = cleanEdidText(manufacturer);
    const QString product = cleanEdidText(model);
    // Some monitors repeat the maker in their model name ("Dell U2720Q" from "Dell").
    QString name = maker.isEmpty() || product.startsWith(maker, Qt::CaseInsensitive)
                       ? product
                       : (product.isEmpty() ? maker : maker + QLatin1Char(' ') + product);
    if (name.isEmpty()) return connector;
    if (connector.isEmpty()) return name;
    return name + QStringLiteral(" (") + connector + QLatin1Char(')');
}

Uuid displayUuidFor(const QString& manufacturer, const QString& model, const QString& serial,
                    const QString& outputName) {
    QString m = cleanEdidText(manufacturer), mo = cleanEdidText(model), s = cleanEdidText(serial);
    QString name;
    if (m.isEmpty() && mo.isEmpty() && s.isEmpty()) {
        name = QStringLiteral("output:") + outputName;
    } else {
        name = QStringLiteral("edid:") + m + QLatin1Char('\n') + mo + QLatin1Char('\n') + s;
        // Without a serial, make and model name a kind of monitor (two of a kind, or every
        // output of a headless compositor, would be one display): the port tells them apart.
        if (s.isEmpty()) name += QLatin1Char('\n') + outputName;
    }
    QByteArray raw = QUuid::createUuidV5(DISPLAY_NAMESPACE, name).toRfc4122();
    Uuid uuid;
    for (int i = 0; i < 16; ++i) uuid.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(raw[i]);
    return uuid;
}

std::vector<ScreenDescription> describeScreens(QScreen* primary, const QList<QScreen*>& all,
                                               std::map<QString, std::uint32_t>& numbers) {
    QList<QScreen*> ordered;
    if (primary != nullptr) ordered.append(primary);
    for (QScreen* s : all) {
        if (s != primary) ordered.append(s);
    }
    std::vector<ScreenDescription> result;
    if (ordered.isEmpty()) return result;
    const FlippedCoordinates flip(ordered.first()->geometry());
    for (QScreen* s : ordered) {
        auto [it, inserted] = numbers.try_emplace(s->name(), static_cast<std::uint32_t>(numbers.size() + 1));
        ScreenDescription d;
        d.displayNumber = it->second;
        d.localizedName = screenDisplayName(s->manufacturer(), s->model(), s->name()).toStdString();
        d.frame = flip.fromQt(s->geometry());
        d.visibleFrame = flip.fromQt(s->availableGeometry());
        d.uuid = displayUuidFor(s->manufacturer(), s->model(), s->serialNumber(), s->name());
        result.push_back(std::move(d));
    }
    return result;
}

}  // namespace appkit::live
