#pragma once

#include "capture/color_filter_chain.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <memory>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;

namespace kelvarion {

// The colour-adjustment sheet: a slider and a text field for each of saturation, brightness,
// contrast, the three gains, gamma and hue. Every change publishes a new colour chain, which the
// capture thread, the still completion and the movie writer read without waiting. The values
// last as long as the application; nothing is stored. Thread: main (colorSettings(),
// applyCoreImageColorAdjust() and colorChainSource() from any thread).
class ColorAdjustmentController : public QDialog {
    Q_OBJECT
public:
    // The eight values in the order of the sheet.
    enum Value { Saturation, Brightness, Contrast, RedGain, GreenGain, BlueGain, Gamma, Hue };
    static constexpr int kValueCount = 8;

    explicit ColorAdjustmentController(QWidget* parent = nullptr);
    ~ColorAdjustmentController() override;

    // Any thread: the chain of the current values.
    ColorFilterChainPtr colorSettings() const { return published_->load(); }
    // Any thread: the picture through the current chain; a null picture stays null.
    QImage applyCoreImageColorAdjust(const QImage& image) const;
    // The neutral chain, for showing pictures unadjusted.
    ColorFilterChainPtr defaultColorSettings() const;
    // The snapshot holder itself, for readers that may outlive the sheet.
    std::shared_ptr<PublishedColorChain> colorChainSource() const { return published_; }

    ColorSettings values() const { return values_; }
    float saturation() const { return values_.saturation; }
    float brightness() const { return values_.brightness; }
    float contrast() const { return values_.contrast; }
    float gamma() const { return values_.gamma; }
    float hue() const { return values_.hue; }
    const ColorSettings::Vector4& redGainVector() const { return values_.redGainVector; }
    const ColorSettings::Vector4& greenGainVector() const { return values_.greenGainVector; }
    const ColorSettings::Vector4& blueGainVector() const { return values_.blueGainVector; }

    void setRedGainVector(float gain);
    void setGreenGainVector(float gain);
    void setBlueGainVector(float gain);

    // Neutral values, shown by every control.
    void setDefaultValues();

    QSlider* slider(Value value) const { return controls_[value].slider; }
    QDoubleSpinBox* textEntry(Value value) const { return controls_[value].field; }
    QLabel* label(Value value) const { return controls_[value].label; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* resetButton() const { return resetButton_; }

public slots:
    void resetColorAdjustments();
    void closeColorAdjustmentWindow();

private:
    struct Control {
        QSlider* slider = nullptr;
        QDoubleSpinBox* field = nullptr;
        QLabel* label = nullptr;
        double sliderScale = 100.0; // slider steps per unit
    };

    void awakeFromNib();
    // The value actions: the sender's value, mirrored into the other control.
    void valueFromSlider(Value value);
    void valueFromField(Value value);
    void store(Value value, double shown);
    void showValue(Value value, double shown);
    void publish();

    ColorSettings values_;
    std::shared_ptr<PublishedColorChain> published_;
    std::array<Control, kValueCount> controls_{};
    QPushButton* okButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
};

} // namespace kelvarion
