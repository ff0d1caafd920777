// The spawners: ObjectSpawnOtherObject travels its own route and drops a copy of
// its template at a fixed interval; PlayAnimObj fires a copy on every event of
// its skeleton's animations.
#pragma once

#include "level/object_controller.h"

namespace ink {

class ObjectSpawnOtherObject : public ObjectController {
  public:
    float timeSpawn = 0;  // run-time only, like currentPoint and bulllet
    float speedMove = 2;  // world units per second along the route
    float maxTimeSpawn = 1;
    int currentPoint = 0;
    Ref<ObjectController> bulllet;
    Ref<GameObject> spawmPoint;

    static void describe(ComponentFields& f);
    void ActiveMe() override;
    void update() override;
    void SpawnObj(float _deltaTime);
};

class PlayAnimObj : public ObjectController {
  public:
    Ref<ObjectController> bulllet;
    Ref<GameObject> spawmPoint;

    static void describe(ComponentFields& f);
    void OnStart() override;
    void ActiveMe() override;
    void onDestroy() override;
    void EventFunc(const std::string& eventName);
    void SpawnObj();

  private:
    int eventListener_ = -1;
};

}  // namespace ink
