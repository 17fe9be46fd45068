/*
 * Drives the virtual camera plugin from a test. The constructor points the plugin, GStreamer and
 * Qt at a control file through the environment, so it has to run before Qt Multimedia loads its
 * backend. A QR code is drawn into the picture file that the control file names. The control file
 * is then rewritten to add or remove cameras, and the test can wait until Qt's camera list
 * matches.
 */
#include "tests/capture/camera/virtual_camera/virtual_camera_rig.h"

#include "qrencode/qr_symbol.h"

#include <QCameraDevice>
#include <QImage>
#include <QMediaDevices>
#include <QSaveFile>
#include <QTest>

VirtualCameraRig::VirtualCameraRig()
{
    qputenv("QRTOOL_VCAM_CONTROL", work_.filePath(QStringLiteral("control.txt")).toUtf8());
    qputenv("GST_PLUGIN_PATH", QRTOOL_VCAM_PLUGIN_DIR);
    // A registry file of its own keeps the plugin scan out of the user's GStreamer cache.
    qputenv("GST_REGISTRY", work_.filePath(QStringLiteral("registry.bin")).toUtf8());
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

// The camera element loads the picture when it starts, so a running camera keeps showing the
// earlier code.
bool VirtualCameraRig::showCode(const QByteArray& text)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QrSymbolOwner symbol = NewQrSymbol();
    symbol->symbology = QrSymbologyQrCode;
    symbol->inputMode = QrInputBytes;
    const bool encoded =
        EncodeQrSymbol(symbol.get(), text.constData(), static_cast<int>(text.size())) == QrStatusOk;
    if (encoded) {
        constexpr int kModule = 6;
        // Centres the symbol: 21 modules take 126 pixels, giving left 257 and top 177. At 6 pixels
        // a module, at most 80 rows fit into the height.
        const int left = (picture.width() - symbol->width * kModule) / 2;
        const int top = (picture.height() - symbol->rows * kModule) / 2;
        for (int row = 0; row < symbol->rows; ++row)
            for (int column = 0; column < symbol->width; ++column)
                if (QrModuleDark(*symbol, row, column))
                    for (int dy = 0; dy < kModule; ++dy)
                        for (int dx = 0; dx < kModule; ++dx)
                            picture.setPixel(left + column * kModule + dx, top + row * kModule + dy,
                                             qRgb(0, 0, 0));
    }
    // When encoding fails, the earlier picture file stays as it was.
    return encoded && picture.save(work_.filePath(QStringLiteral("picture.ppm")), "PPM");
}

bool VirtualCameraRig::writeControl(const QStringList& cameras, const QString& announce)
{
    // QSaveFile replaces the file in one step on commit, so the polling provider never reads a
    // half-written list.
    QSaveFile control(work_.filePath(QStringLiteral("control.txt")));
    if (!control.open(QIODevice::WriteOnly))
        return false;
    control.write(
        QStringLiteral("picture %1\n").arg(work_.filePath(QStringLiteral("picture.ppm"))).toUtf8());
    if (!announce.isEmpty())
        control.write(QStringLiteral("announce %1\n").arg(announce).toUtf8());
    for (const QString& camera : cameras)
        control.write((camera + QLatin1Char('\n')).toUtf8());
    // Also false when one of the writes above failed.
    return control.commit();
}

// Doesn't wait; the provider reads the announce line only when it starts, so call this before
// then.
bool VirtualCameraRig::prepare(const QStringList& cameras, const QString& announce)
{
    return writeControl(cameras, announce);
}

bool VirtualCameraRig::plug(const QStringList& cameras, int waitMs)
{
    if (!writeControl(cameras, {}))
        return false;

    // Each camera by its name and the sizes it offers, so that a camera whose line changed is
    // waited for too (Qt hears of it as one removed and one added).
    QStringList wanted;
    for (const QString& camera : cameras) {
        QStringList sizes;
        for (const QString& format : camera.section(QLatin1Char(' '), 3, 3).split(','))
            sizes << format.section(':', 1).section('@', 0, 0);
        // "camera a ok YUY2:640x480@30 Front Cam" gives "Front Cam|640x480"; the name runs to the
        // end of the line and may hold spaces.
        wanted << camera.section(QLatin1Char(' '), 4) + '|' + sizes.join(',');
    }
    wanted.sort();
    const auto listedByQt = [&wanted] {
        QStringList present;
        for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
            QStringList sizes;
            for (const QCameraFormat& format : device.videoFormats())
                sizes << QStringLiteral("%1x%2")
                             .arg(format.resolution().width())
                             .arg(format.resolution().height());
            present << device.description() + '|' + sizes.join(',');
        }
        present.sort();
        // Needs an exact match, so a camera still listed from before keeps the wait going, and an
        // empty list waits until Qt shows none.
        return present == wanted;
    };
    // The provider looks at the file every 100 ms; Qt hears of it through its bus watch.
    return QTest::qWaitFor(listedByQt, waitMs);
}

// Only the name may contain spaces, because the provider splits the line at the first three after
// "camera ".
QString VirtualCameraRig::Camera(const QString& id, const QString& behaviour,
                                 const QString& formats, const QString& name)
{
    return QStringLiteral("camera %1 %2 %3 %4").arg(id, behaviour, formats, name);
}
