#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace kelvarion {

// Units code: the index of a unit in the unit menus.
enum UnitsCode : int {
    kUnitsMillimetres = 0,
    kUnitsMicrometres = 1,
    kUnitsInches = 2,
    kUnitsMil = 3,
};

// Text attributes of one kind of text. Font sizes are pixel sizes: one point of the picture's text
// is one picture pixel, whatever the screen.
struct TextAttributes {
    QFont font;
    QColor foreground{Qt::black};
};

// A text with the attributes it was made with and the size it takes in picture pixels.
struct StyledText {
    QString text;
    TextAttributes attributes;
    QSizeF size;
};

// One finished stroke of a drawing tool.
struct DrawingRecord {
    int pathNumber = 0;
    float drawingLineWidth = 0;
    QColor drawingLineColor;
    QPainterPath drawingPath;
};

// One committed measurement. A negative width marks a dashed construction line without text that
// belongs to the main record of the same number.
struct MeasurementRecord {
    int measurementNumber = 0;
    float measurementLineWidth = 0;
    QColor measurementLineColor;
    QPainterPath measurement;
    StyledText resultsText;
    QPointF resultsPosition;
};

// The three factors that turn picture pixels into units: pixels per unit, optical magnification
// and digital zoom.
struct ScaleFactors {
    float calibrationFactor = 0;
    float magnificationLevel = 1;
    float digitalZoomValue = 1;

    // Values are shown only when every factor is a finite number above zero.
    bool usable() const;
};

} // namespace kelvarion
