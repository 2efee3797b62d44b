/*
 * Turns the lens position read from the device into a magnification. Three loaders copy the
 * quadratic coefficients that MagnificationFit picks from n89x_ into members, and count890Rate()
 * evaluates either the quadratic stored last or the cubic in fabc_.
 */
#include "camera/zoq_vex_axi_control.h"

namespace kelvarion {

void ZoqVexAxiControl::get890abc() {
    const MagnificationFit::Quadratic q = MagnificationFit::get890abc(n89x_);
    f890a_ = q.a;
    f890b_ = q.b;
    f890c_ = q.c;
}

void ZoqVexAxiControl::count890L2Uabc() {
    const MagnificationFit::Quadratic q = MagnificationFit::count890L2Uabc(n89x_);
    f890a_ = q.a;
    f890b_ = q.b;
    f890c_ = q.c;
}

void ZoqVexAxiControl::count890abc() {
    const MagnificationFit::Quadratic q = MagnificationFit::count890abc(n89x_);
    f890a_ = q.a;
    f890b_ = q.b;
    f890c_ = q.c;
}

std::optional<float> ZoqVexAxiControl::count890Rate() {
    const RegisterRead whole = readRegister(deviceInterface_, zoqreg::kLensPosition);
    const RegisterRead fraction = readRegister(deviceInterface_, zoqreg::kLensPositionFraction);
    // A position that was not read is no reading; the last magnification stays valid.
    if (!whole.ok || !fraction.ok)
        return std::nullopt;
    // Stored only after both reads succeeded, so a failed read of either register leaves the old
    // pair in place.
    n89x_[zoqreg::kLensPosition] = whole.value;
    n89x_[zoqreg::kLensPositionFraction] = fraction.value;

    float x = MagnificationFit::lensPosition(whole.value, fraction.value);
    // The LEDs' light shifts the lens reading slightly.
    const std::uint64_t c4 = ulC4_;
    if ((c4 & 0x02) == 0) {
        if (ZoqSeries::deviceIsJorvelSeries(pidString()) || c4 == 1) {
            if (!ledOn_)
                x = float(double(x) / 1.021);
        } else if (ledOn_) {
            x = float(double(x) * 1.021);
        }
    }

    float m = 0;
    // The two fits order their coefficients oppositely: f890a_ belongs to x², while fabc_[0] is
    // the constant term and fabc_[3] belongs to x³.
    if (ulC5_ == 0xFF)
        m = f890a_ * x * x + f890b_ * x + f890c_;
    else
        m = fabc_[0] + fabc_[1] * x + fabc_[2] * x * x + fabc_[3] * x * x * x;

    const std::optional<MagnificationFit::Reading> reading = MagnificationFit::reading(m);
    if (!reading)
        return std::nullopt;
    // Without a reading, f890Rate_ keeps its previous value.
    f890Rate_ = reading->rate;
    return reading->reported;
}

} // namespace kelvarion
