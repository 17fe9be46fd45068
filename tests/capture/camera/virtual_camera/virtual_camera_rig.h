#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The virtual cameras set up for a test or benchmark program: the plugin found through
// GST_PLUGIN_PATH, a registry and a control file of its own, and the picture the cameras show.
class VirtualCameraRig {
public:
    // Before the application object exists: GStreamer reads the environment when Qt Multimedia
    // starts it.
    VirtualCameraRig();

    bool valid() const { return work_.isValid(); }

    // Once the application exists: every camera shows a white 640 x 480 picture with a
    // byte-mode symbol of text in its middle, 6 pixels a module, scaled to the camera's size.
    bool showCode(const QByteArray& text);
    // The picture file the cameras show (a binary PPM), for a pipeline built by hand.
    QString picturePath() const { return work_.filePath(QStringLiteral("picture.ppm")); }

    // Puts exactly these cameras (lines made by Camera()) in the control file and waits until
    // Qt lists exactly them, by name and offered sizes. False when it does not within waitMs.
    bool plug(const QStringList& cameras, int waitMs = 20000);

    // Puts these cameras in the control file without asking Qt anything, before Qt Multimedia
    // has started: announce tells the provider how to announce them when the device monitor
    // starts ("poll", "sync", "late=MS" or "block=MS"; see virtual_camera.c).
    bool prepare(const QStringList& cameras, const QString& announce);

    // A camera line: behaviour ok, fail or stall=N; formats as KIND:WxH@FPS,... with KIND
    // YUY2, MJPG or H264 (see virtual_camera.c).
    static QString Camera(const QString& id, const QString& behaviour, const QString& formats,
                          const QString& name);

private:
    bool writeControl(const QStringList& cameras, const QString& announce);

    QTemporaryDir work_;
};
