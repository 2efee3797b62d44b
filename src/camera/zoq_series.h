#pragma once

#include <QString>

namespace kelvarion {

// The microcontroller's feature registers as the microcontroller object mirrors them: register
// 0x80 (features; 0xFF is blank), 0x83 (LED-driver variant) and 0x84 (default lighting).
struct ZoqFeatureRegisters {
    int n89x_80 = 0;
    int n89x_83 = 0;
    int n89x_84 = 0;
};

// The camera series and class predicates of the microcontroller layer: pure functions of the
// product ID, its product-ID string ("0%x") and the mirrored feature registers. Thread: any.
class ZoqSeries {
public:
    // Class predicates, by product ID.
    static bool supportsVexLEDControl(int pid);
    static bool supportsMeasurementFunctionality(int pid);

    // Series predicates, by product-ID string.
    static bool deviceIsTovanSeries(const QString& pidString);
    static bool deviceIsDrelkSeries(const QString& pidString);
    static bool deviceIsPellow_2_Series(const QString& pidString);
    static bool deviceIsPellow_3_Series(const QString& pidString);
    static bool deviceIsSornetSeries(const QString& pidString);
    static bool deviceIsVintraSeries(const QString& pidString);
    static bool deviceIsMeskelSeries(const QString& pidString);
    static bool deviceIsTulloSeries(const QString& pidString);
    static bool deviceIsQuenbySeries(const QString& pidString);
    static bool deviceIsRaldoSeries(const QString& pidString);
    static bool deviceIsHaffinSeries(const QString& pidString);
    static bool deviceIsJorvelSeries(const QString& pidString);
    static bool deviceIsNelkin_2_Series(const QString& pidString);
    static bool deviceIsNelkin_3_Series(const QString& pidString);
    static bool deviceIsJorvel_2_Series(const QString& pidString);
    static bool deviceIsJorvel_3_Series(const QString& pidString);
    static bool deviceIsWembraSeries(const QString& pidString);
    static bool deviceIsZostarSeries(const QString& pidString);
    static bool deviceIsGreltanSeries(const QString& pidString);
    static bool deviceIsBiskelSeries(const QString& pidString);
    static bool deviceIsEDOFSeries1(const QString& pidString);
    // These also depend on the feature register.
    static bool deviceIsEDOFSeries2(const QString& pidString, const ZoqFeatureRegisters& regs);
    static bool deviceIsZOQSeries(const QString& pidString, const ZoqFeatureRegisters& regs);
    static bool deviceIsAxiSeries(const QString& pidString, const ZoqFeatureRegisters& regs);
    static bool deviceIsUQTSeries(const QString& pidString, const ZoqFeatureRegisters& regs);
};

} // namespace kelvarion
