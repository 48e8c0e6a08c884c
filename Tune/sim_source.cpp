#include "Tune/sim_source.h"

#include "Rig/mount.h"
#include "Rig/scene.h"

CameraOpener tune_opener(const Source& source)
{
    if (source.kind != Source::Kind::sim) return opener(source);
    return [] {
        // The mount stays at rest: nothing here drives its servos, and the
        // target wanders in and out of the view on its path.
        return unsteered_camera(SceneView(make_scene(), Target(Target::Motion::path, kSceneSize)));
    };
}
