// DrawingManager: turns the finger's movement into a stroke. A pointer object
// pulled by a target joint follows the finger; samples become a visible line and
// a live collider; when the finger lifts the stroke becomes a body with a mass
// that follows its length, and the end of drawing starts the level.
//
// The live collider is kept in chunks of a few segments, each its own collider
// on the stroke object, so an accepted sample rebuilds only the chunk at the
// stroke's end whatever the stroke's length. The closed outline (newVerticies2)
// is written out when the stroke ends, or by BuildOutline.
//
// drawing_manager.cpp holds the input and the sampling; stroke_body.cpp the
// stroke object, its collider and the body it becomes.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"

namespace ink {

class LineRenderer;

class DrawingManager : public Component {
  public:
    enum class ColliderTypeChoices : int { Polygon_Collider = 0, Edge_Collider = 1 };
    enum class overlapHandlingChoices : int { Follow_The_Edge = 0, Cut_After_Collision = 1, None = 2 };

    Ref<LineRenderer> pathLineRenderer;
    Ref<EdgeCollider2D> pathEdgeCollider;
    Ref<PolygonCollider2D> pathPolygonCollider;
    Ref<Rigidbody2D> pathRigidbody;
    int posCount = 0;
    static inline int cloneNumber = 0;
    float colliderAngle = 0;
    std::vector<Vec2> newVerticies;
    std::vector<Vec2> newVerticies2;
    std::vector<Vec2> newVerticies_;
    Ref<GameObject> path;  // stroke template
    Ref<GameObject> massCenter;
    Ref<GameObject> mousePointer;
    Ref<GameObject> massCenterClone;
    Ref<GameObject> clone;
    Vec2 centerOfMass;
    int centerOfMassCount = 0;
    Ref<Collider2D> hit;
    Ref<Collider2D> mouseRay;
    unsigned layerMask = ~0u;
    bool mouseHit = false;
    bool canDraw = true;
    Color colorStart{0.08f, 0.09f, 0.16f, 1};
    Color colorEnd{0.08f, 0.09f, 0.16f, 1};
    PhysicsMaterial2D material{0.4f, 0};
    float widthStart = 0.12f;
    float widthEnd = 0.1f;
    float offsetX = 0, offsetY = 0;
    float verticesDistance = 0.1f;
    bool fixedPosition = false;
    bool isPermanent = false;
    float lifeTime = 0;
    ColliderTypeChoices colliderType = ColliderTypeChoices::Polygon_Collider;
    bool showMassCenter = false;
    int massCenterPrecision = 4;
    bool dynamicMass = true;
    float massScale = 0.5f;
    float gravityScale = 1;
    overlapHandlingChoices overlapHandling = overlapHandlingChoices::Follow_The_Edge;
    bool freezeWhileDrawing = false;
    std::string tagCantDraw;
    std::vector<std::string> tagsCantdraw;
    float lenghLimit = 0;
    float lineLength = 0;
    bool useCombinedClick = false;
    int combinedKey = 0;
    Ref<TargetJoint2D> targetJoin;
    Ref<CircleCollider2D> collider;
    Vec2 posCam;
    Vec2 temp;
    Vec2 mouse;
    Touch touch;

    static void describe(ComponentFields& f);

    void start() override;
    void onDestroy() override;
    void OnUpdate();
    void DownFunc();
    void DragFunc();
    void DrawVisibleLine();
    void StarPrefab();
    void EndDrawing();
    void UpFunc() { EndDrawing(); }
    // `width` carries the number of points of the finished line.
    void CalculatesPrevCenterOfMassAndMass(float width);

    // Samples the pointer's travel in the physics step just taken.
    void sampleAfterStep();

    // newVerticies2 from newVerticies, whose last element is a trailing point left out of the outline.
    void BuildOutline();

    // A stroke object is being drawn (a touch began on drawable ground and the stroke
    // has not been finished; after the lift the pointer may still be on its way).
    bool isDrawing() const { return stroking_; }
    // The colliders of the current stroke: the template's plus one per further chunk.
    std::vector<Collider2D*> strokeColliders() const;

    static constexpr int kSegmentsPerChunk = 16;

  private:
    enum class TouchRole { None, Drawing, Interface };

    // Colliders under `point` on layerMask, leaving out the pointer and the stroke being drawn.
    std::vector<Collider2D*> collidersUnder(Vec2 point) const;
    void refreshHit();
    // One look at the pointer while the stroke is drawn, within the ink budget.
    // With fillGaps, a long jump since the last sample is filled in at the spacing.
    void followPointer(bool fillGaps);
    void acceptSample(Vec2 local, float z);
    // The finger lifted well ahead of the pointer (a quick stroke), or the pointer still travels.
    bool quickLift() const;
    bool liftReached() const;
    // Ends a touch without finishing a body: the stroke stays where it is (cancel) or is
    // taken back like a tap; drawing is left as it was before the touch.
    void cancelTouch();
    void takeBackStroke();
    void restorePreviousStroke();
    void addColliderPoint(Vec2 local);
    void rebuildChunk(size_t chunk, bool finalWidths);
    Collider2D* chunkCollider(size_t chunk);
    float widthAt(size_t index, size_t count) const;
    void styleLine(LineRenderer& line) const;
    void scratch(bool on);

    bool stroking_ = false;
    TouchRole touchRole_ = TouchRole::None;
    bool lifting_ = false;  // the finger is up and the pointer still on its way to the lift point
    double liftStarted_ = 0;
    Vec2 lastLook_;  // the pointer at the last look, relative to the stroke object
    bool fillGaps_ = false;
    float strokeInk_ = 0;  // the share of lineLength this stroke used
    long long inputFrame_ = -1;
    // What was current before this touch's stroke, for a touch that ends without one.
    Ref<GameObject> previousClone_;
    Ref<Rigidbody2D> previousBody_;
    Ref<LineRenderer> previousLine_;
    bool edgeGiven_ = false;        // the edge collider has had its first points
    std::vector<Vec2> directions_;  // per collider point: the unit offset of its outline points
    std::vector<Ref<Collider2D>> chunks_;
    bool scratching_ = false;
    double lastGrowth_ = 0;  // real time of the last accepted sample
};

std::span<const char* const> enumNames(DrawingManager::ColliderTypeChoices);
std::span<const char* const> enumNames(DrawingManager::overlapHandlingChoices);

}  // namespace ink
