// Screen descriptions from Qt's screens; shared by the backend and its tests. Qt types stay in
// live/ sources.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <map>
#include <vector>

#include "platform/appkit/Screen.h"

class QScreen;

namespace appkit::live {

// Between Qt's top-left desktop coordinates and the shell's, whose origin is the bottom-left
// corner of the first screen with y growing upwards; made from that screen's Qt geometry.
class FlippedCoordinates {
public:
    explicit FlippedCoordinates(QRect firstScreen) : left_(firstScreen.x()), bottom_(firstScreen.y() + firstScreen.height()) {}
    Rect fromQt(const QRect& r) const;
    QRect toQt(const Rect& r) const;

private:
    int left_;
    int bottom_;  // the first screen's bottom edge, exclusive, in Qt's coordinates
};

// Qt 6.4 leaves a trailing "-" on EDID strings.
QString cleanEdidText(QString text);
// Name-based UUID from the monitor's EDID identity (with the output name when it has no serial);
// the output name alone when the EDID gives nothing.
Uuid displayUuidFor(const QString& manufacturer, const QString& model, const QString& serial,
                    const QString& outputName);

// The name a person knows the monitor by: "Maker Model (CONNECTOR)" from its EDID where it gives
// them, the connector alone where it gives neither.
QString screenDisplayName(const QString& manufacturer, const QString& model, const QString& connector);

// Primary screen first, the others in Qt's order. Display numbers come from `numbers`, keyed by
// output name, so an output keeps its number when it is reconnected.
std::vector<ScreenDescription> describeScreens(QScreen* primary, const QList<QScreen*>& all,
                                               std::map<QString, std::uint32_t>& numbers);

}  // namespace appkit::live
