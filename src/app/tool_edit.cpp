// The level editor's window: the level as the phone shows it in the middle, the
// template library on the left, the selected object's fields and the commands on
// the right. Every edit goes through LevelEditorModel; this file only shows it.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/flat_shapes.h"
#include "app/level_editor_model.h"
#include "app/tool_play.h"
#include "app/tools.h"
#include "data/data_param.h"
#include "game/game_components.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/resource_folder.h"
#include "platform/core/resources.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"
#include "platform/render/window.h"
#include "platform/services/data_folder.h"
#include "platform/services/device.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"

namespace ink {

namespace {

// The editor's window, in points, and the canvas laid out for it.
constexpr int kWindowW = 1280, kWindowH = 860;
// In canvas units. The canvas scales with the window's height alone, so a wider window gives the
// room to the level and not to the panels.
constexpr float kLibraryW = 250, kInspectorW = 500, kPad = 14, kRowH = 40;
// The phone screen the game shows: 9:16 with the gameplay camera's half height.
constexpr float kPhoneHalfH = 6.4f, kPhoneHalfW = kPhoneHalfH * 9 / 16;
constexpr float kViewHalfH = 7.1f;  // a little paper around the phone

constexpr Color kInk{0.106f, 0.133f, 0.200f, 1};
constexpr Color kAccent{0.153f, 0.710f, 0.541f, 1};
constexpr Color kSelect{0.204f, 0.502f, 0.902f, 1};
constexpr Color kFault{0.867f, 0.239f, 0.196f, 1};
// World units for one arrow press, then degrees for one turn. Left shift swaps kTurn for kFineTurn
// and cuts the nudge to a fifth, 0.01.
constexpr float kNudge = 0.05f, kTurn = 15, kFineTurn = 1;
constexpr float kRouteHandleRadius = 8;  // pixels

// Gives the #rrggbbaa text that the JSON entries below take. Channels are clamped and then
// rounded: 0.5 becomes 127.5, rounds to 128 and is written as 80.
std::string hex(Color c) {
    char buf[16];
    auto b = [](float v) { return static_cast<int>(std::lround(clamp01(v) * 255)); };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", b(c.r), b(c.g), b(c.b), b(c.a));
    return buf;
}

// Where the two anchors coincide, size is the size itself. Where they are apart it is added to the
// stretched span, so a width of -12 leaves a child 12 units narrower than its parent.
Json rectAt(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    return {{"type", "RectTransform"},
            {"anchorMin", {anchorMin.x, anchorMin.y}},
            {"anchorMax", {anchorMax.x, anchorMax.y}},
            {"pivot", {pivot.x, pivot.y}},
            {"anchoredPosition", {pos.x, pos.y}},
            {"sizeDelta", {size.x, size.y}}};
}

// A child laid out from its parent's top left corner.
Json topLeft(Vec2 pos, Vec2 size) {
    // Callers count y downwards from the top edge while anchoredPosition counts upwards, hence the
    // sign: 54 becomes -54.
    return rectAt({0, 1}, {0, 1}, {0, 1}, {pos.x, -pos.y}, size);
}

// rect has to be a whole RectTransform entry, as rectAt and topLeft make, since it goes in as the
// first component. Wrapping is off here; the status line turns it on after it is built.
Json textEntry(const std::string& name, Json rect, const std::string& text, float size, Color color,
               bool bold, const char* align = "MiddleLeft") {
    return {{"name", name},
            {"components",
             {rect,
              {{"type", "Text"},
               {"text", text},
               {"fontSize", size},
               {"color", hex(color)},
               {"bold", bold},
               {"wrap", false},
               {"bestFit", true},
               {"alignment", align}}}}};
}

// The caption lives in a child named "Label", and toggleRecording finds it by that name to change
// the text.
Json buttonEntry(const std::string& name, Json rect, const std::string& label, Color fill, Color ink) {
    return {{"name", name},
            {"components",
             {rect,
              {{"type", "Image"}, {"color", hex(fill)}, {"cornerRadius", 14}},
              {{"type", "Shadow"}, {"effectColor", "#d9cfbb"}, {"effectDistance", {0, -4}}},
              {{"type", "Button"}}}},
            {"children",
             {textEntry("Label", rectAt({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-12, 0}), label, 20, ink, true,
                        "MiddleCenter")}}};
}

Json panelEntry(const std::string& name, Json rect) {
    return {{"name", name},
            {"components",
             {rect,
              {{"type", "Image"}, {"color", "#fffdf8f2"}, {"cornerRadius", 22}},
              {{"type", "Shadow"}, {"effectColor", "#00000022"}, {"effectDistance", {0, -6}}}}}};
}

// A vertical scroll view filling its parent but for `top` and `bottom` (canvas
// units) and `sides` in all; its "Content" grows downwards from the top.
Json scrollEntry(const std::string& name, float top, float bottom, float sides) {
    // With top 88 and bottom 12 the centre moves by -38 and the height shrinks by 100, which
    // leaves gaps of exactly 88 and 12. Content starts with no height, so whoever fills it must
    // set sizeDelta afterwards or there is nothing to scroll.
    return {{"name", name},
            {"components",
             {rectAt({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, (bottom - top) / 2}, {-sides, -top - bottom}),
              {{"type", "Image"}, {"color", "#f3eee3"}, {"cornerRadius", 12}},
              {{"type", "RectMask"}},
              {{"type", "ScrollRect"}, {"content", {{"ref", "Content"}}}, {"elastic", false}}}},
            {"children",
             {{{"name", "Content"}, {"components", {rectAt({0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 0})}}}}}};
}

// Builds a one-off template from the entry and places a copy under parent, which must not be null
// because the scene is taken from it. A failed build is printed and returns nullptr, so callers
// test the result before they look inside it.
GameObject* spawn(const Json& entry, GameObject* parent) {
    LoadResult built = resources().build(entry, "editor");
    if (!built.root) {
        for (auto& e : built.errors) std::cerr << "edit: " << e << "\n";
        return nullptr;
    }
    return instantiate(*built.root, *parent->scene(), parent);
}

// ran turns true only when the child's report was read, which keeps a lost level apart from a run
// that gave no result. picture is 0 for none; otherwise its holder must release it, as testPlay
// does before storing a new result.
struct PlayResult {
    bool ran = false, win = false;
    double seconds = 0;
    std::string error;
    TextureId picture = 0;
};

// Plays the saved level with its solution in a child process, the way play does for
// the test suite, so the editor's own scene is never disturbed.
PlayResult playSaved(int level, const std::string& solution) {
    PlayResult r;
    // The process id in the name keeps two editors running at once from overwriting each other's
    // files.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("inkguard-edit-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string out = dir + "/out.json", png = dir + "/result.png";
    // The link names the program now running, so the test uses the same build as the editor.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string levelArg = std::to_string(level);
    // The paths and arguments are complete before the fork, so the child inherits them ready for
    // execl.
    pid_t pid = fork();
    if (pid == 0) {
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int null = ::open("/dev/null", O_WRONLY);
        // Standard output becomes the report that is parsed below; standard error is thrown away.
        if (fd >= 0) dup2(fd, 1);
        if (null >= 0) dup2(null, 2);
        // SDL's dummy driver keeps the test silent and independent of a sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(self.c_str(), self.c_str(), "play", "--level", levelArg.c_str(), "--stroke", solution.c_str(),
              "--screenshot", png.c_str(), "--result-frame", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and the buffered output
        // inherited from the editor, and the code 127 makes the parent report a play that did not
        // finish.
        _exit(127);
    }
    int status = 0;
    // The editor waits here until the play ends. A failed fork has to be tested first, since
    // waitpid with -1 would wait for any child. A signal or a nonzero exit code ends in the same
    // message.
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.error = "the test play did not finish";
        std::filesystem::remove_all(dir);
        return r;
    }
    // A report that is missing or not an object leaves ran false. In one that was read, any result
    // other than "win" counts as a loss.
    if (auto doc = readJsonFile(out); doc && doc->is_object()) {
        r.ran = true;
        r.win = doc->value("result", "") == "win";
        r.seconds = doc->value("physicsTime", 0.0);
    }
    if (auto bytes = readTextFile(png)) r.picture = loadTexturePng(*bytes);
    // The picture is a texture by now, so nothing needs the folder any more.
    std::filesystem::remove_all(dir);
    return r;
}

// Declared ahead because EditorMarks points to the window, while the window's build creates the
// marks.
class LevelEditorWindow;

// Draws the editor's marks over the level (the phone frame, the solution, the
// selection) and hands input and frames to the window.
class EditorMarks : public Drawable {
  public:
    // Not owned. LevelEditorWindow::build sets it, and until then draw and update do nothing.
    LevelEditorWindow* owner = nullptr;
    bool screenSpace() const override { return true; }
    void draw(DrawList& out, const RenderView& view) override;
    void update() override;
};

// The test play's result over everything, until clicked.
class EditorResultCard : public Drawable {
  public:
    PlayResult result;
    bool screenSpace() const override { return true; }
    void draw(DrawList& out, const RenderView& view) override;
};

// Keeps a live copy of the model's level in the scene and turns clicks, keys and buttons into
// edits of the model. A drag moves the live copy or a mark; the model hears of it once, on
// release. An accepted edit builds the live copy afresh, so a pointer into it must not be kept
// across an edit: look the object up again with liveSelected.
class LevelEditorWindow {
  public:
    // Engine and model are held by reference and must outlive the window.
    LevelEditorWindow(Engine& engine, LevelEditorModel& model, int level)
        : engine_(engine), model_(model), level_(level) {}

    bool build();
    // Runs the editor for one frame, called from EditorMarks::update.
    void frame();
    void drawMarks(DrawList& out, const RenderView& view);

  private:
    // Chosen on the press and kept while the button is held, so a drag does not change its meaning
    // when the pointer crosses something else.
    enum class Drag { None, Move, Rotate, Stroke, RoutePoint };

    // --- the level
    void rebuildLevel();
    // Found by path at each call, because rebuildLevel replaces the objects. Null when nothing is
    // selected or the path is not in the live level.
    GameObject* liveSelected() const;
    bool boundsOf(const GameObject& o, PixelRect& r) const;
    std::string pick(Vec2 screen) const;
    // Two conventions meet here. Screen points, as the mouse gives them, count y from the bottom;
    // pixels, as drawing uses them, count y from the top. toWorld takes the first kind and
    // toPixels returns the second.
    Vec2 toWorld(Vec2 screen) const;
    Vec2 toPixels(Vec2 world) const;
    // Sits 34 pixels above the top middle of the frame. drawMarks and onPointer must pass the same
    // enlarged box, or the handle would be grabbed away from where it is drawn.
    Vec2 rotateHandle(const PixelRect& r) const { return {r.x + r.w / 2, r.y - 34}; }

    // --- the panels
    void buildLibrary();
    void buildInspector();
    void refreshFields();
    void setStatus(const std::string& text, bool fault = false);
    void afterEdit(bool ok, const std::string& error);
    void onPointer();
    void onKeys();
    bool typing() const;

    // --- the commands
    void save();
    void undo();
    void remove();
    void rotate(float degrees);
    void toggleRecording();
    void testPlay();
    void loadSolution();

    Engine& engine_;
    LevelEditorModel& model_;
    // Counted from 1, as on the command line; used for the title and the test play.
    int level_;
    Camera* camera_ = nullptr;
    // The live copy of model_.tree(), destroyed and replaced by rebuildLevel.
    GameObject* levelRoot_ = nullptr;
    // Switched off while the result card is up and on again when it closes.
    GameObject* canvas_ = nullptr;
    GameObject* fields_ = nullptr;  // the scroll view's content
    ScrollRect* scroll_ = nullptr;
    Text* title_ = nullptr;
    Text* selectionLabel_ = nullptr;
    Text* status_ = nullptr;
    Text* banner_ = nullptr;
    GameObject* bannerObject_ = nullptr;
    EditorResultCard* card_ = nullptr;
    Button* recordButton_ = nullptr;
    std::string shownSelection_ = "\n";  // "\n": the fields must be shown afresh
    // The selection the rows were last built for. It survives the reset of shownSelection_, which
    // lets refreshFields tell an edit of the same object from a new selection.
    std::string fieldsFor_;
    // World points of the solution file's first stroke; empty when there is no file or it cannot
    // be read.
    std::vector<Vec2> solution_;

    Drag drag_ = Drag::None;
    Vec2 dragStart_;  // screen
    // Where the object stood at the press. Each frame of the drag starts again from here, so
    // rounding does not add up.
    Vec3 startPosition_;
    // Local degrees at the press, put back on release before the model applies the turn.
    Vec3 startAngles_;
    size_t routePoint_ = 0;  // the one being dragged
    Vec2 routePointAt_;      // world, while dragged
    // World points of the stroke being drawn. The press puts in the first one, so back() is valid
    // for as long as drag_ is Stroke.
    std::vector<Vec2> stroke_;
    bool recording_ = false;
    bool warnedClose_ = false;
};

void EditorMarks::draw(DrawList& out, const RenderView& view) {
    if (owner) owner->drawMarks(out, view);
}

// The editor has no loop of its own: this component's update is what drives it.
void EditorMarks::update() {
    if (owner) owner->frame();
}

void EditorResultCard::draw(DrawList& out, const RenderView& view) {
    const float w = static_cast<float>(view.width), h = static_cast<float>(view.height);
    fillBox(out, {0, 0, w, h}, {0.05f, 0.06f, 0.1f, 0.62f});
    // The picture keeps the phone's 9:16 and the card follows from it. At a height of 860 the card
    // is 739.6 high, the picture 589.6 by 331.65 and the card 391.65 wide. The 150 taken off is
    // 100 above the picture for the heading and 50 below it for the hint.
    const float cardH = h * 0.86f, picH = cardH - 150, picW = picH * 9 / 16, cardW = picW + 60;
    const PixelRect card{(w - cardW) / 2, (h - cardH) / 2, cardW, cardH};
    // The shadow goes in before the card, so it shows only where it sticks out to the right and
    // below.
    fillBox(out, {card.x + 4, card.y + 8, card.w, card.h}, {0, 0, 0, 0.25f});
    fillBox(out, card, {1, 0.992f, 0.973f, 1});
    // A run without a result has win false and takes the fault colour too.
    const Color mark = result.win ? kAccent : kFault;
    fillBox(out, {card.x, card.y, card.w, 84}, mark);
    TextStyle big;
    big.sizePx = 26;
    big.bold = true;
    big.wrap = false;
    big.color = {1, 1, 1, 1};
    char line[96];
    if (result.ran)
        std::snprintf(line, sizeof line, "%s  %.2f s", result.win ? "SOLUTION WINS" : "SOLUTION LOSES",
                      result.seconds);
    else
        std::snprintf(line, sizeof line, "NO RESULT");
    out.text(line, {card.x, card.y, card.w, 84}, big);
    const PixelRect pic{card.x + 30, card.y + 100, picW, picH};
    if (result.picture) {
        Affine toPixels;  // the picture's rows run down, the texture's y up
        toPixels.m[1][1] = -1;
        // Together with the flip, a local y of 0 lands on the picture's lower edge and pic.h on
        // its upper one.
        toPixels.t = {pic.x, pic.y + pic.h, 0};
        drawTexture(out, result.picture, toPixels, {0, 0}, {pic.w, pic.h});
    } else {
        TextStyle s;
        s.sizePx = 22;
        s.color = kFault;
        // A play can finish and still leave no picture; error is empty then, and the other text is
        // shown.
        out.text(result.error.empty() ? "no picture of the result" : result.error, pic, s);
    }
    TextStyle hint;
    hint.sizePx = 20;
    hint.color = {0.33f, 0.36f, 0.43f, 1};
    out.text("Click anywhere to go back to editing", {card.x, card.y + card.h - 46, card.w, 40}, hint);
}

// The canvas comes before the panels because spawn takes the scene from the parent, and the panels
// come before rebuildLevel and setStatus because those write into the texts that buildInspector
// finds. Returns false only when the canvas cannot be built; a panel that fails is left out, which
// is why its pointers are tested wherever they are used.
bool LevelEditorWindow::build() {
    Scene& scene = engine_.scene();
    // The level stands still: nothing falls or fires while it is edited.
    engine_.time.timeScale = 0;

    GameObject* cam = scene.createObject("Main Camera");
    cam->tag = "MainCamera";
    camera_ = cam->addComponent<Camera>();
    camera_->orthographicSize = kViewHalfH;
    camera_->backgroundColor = {0.82f, 0.80f, 0.75f, 1};

    GameObject* paper = scene.createObject("Paper");
    for (float y : {-8.0f, 0.0f, 8.0f}) {
        Json tile = {
            {"name", "Paper"},
            {"position", {0, y}},
            {"components",
             {{{"type", "SpriteRenderer"}, {"sprite", "Art/PaperTile"}, {"sortingLayer", "Background"}}}}};
        spawn(tile, paper);
    }
    GameObject* marks = scene.createObject("EditorMarks");
    auto* m = marks->addComponent<EditorMarks>();
    m->owner = this;
    m->sortingLayer = "Background";

    Json canvas = {{"name", "Canvas"},
                   {"components",
                    {{{"type", "RectTransform"}},
                     {{"type", "Canvas"}},
                     {{"type", "CanvasScaler"},
                      {"referenceResolution", {kWindowW, kWindowH}},
                      {"matchWidthOrHeight", 1}}}}};
    LoadResult built = resources().build(canvas, "editor");
    if (!built.root) return false;
    canvas_ = instantiate(*built.root, scene);

    GameObject* cardObject = scene.createObject("ResultCard");
    card_ = cardObject->addComponent<EditorResultCard>();
    card_->sortingLayer = "UI";
    card_->orderInLayer = 100;
    // This active flag is what frame reads to decide whether the card or the editor gets the
    // input.
    cardObject->setActive(false);

    buildLibrary();
    buildInspector();
    // Centred between the panels at the design width: 14 + 250 + (1280 - 250 - 500 - 28) / 2 = 515
    // units from the left. The pivot at 0.5 makes that the banner's middle.
    bannerObject_ = spawn(
        {{"name", "Banner"},
         {"components",
          {rectAt({0, 1}, {0, 1}, {0.5f, 1},
                  {kPad + kLibraryW + (kWindowW - kLibraryW - kInspectorW - 2 * kPad) / 2, -kPad}, {440, 52}),
           {{"type", "Image"},
            {"color", hex(kInk.withAlpha(0.88f))},
            {"cornerRadius", 26},
            {"raycastTarget", false}}}},
         {"children",
          {textEntry("Text", rectAt({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-24, 0}), "", 22, {1, 1, 1, 1}, true,
                     "MiddleCenter")}}},
        canvas_);
    // The child found here is the one named "Text" in the entry above; renaming it there breaks
    // this lookup.
    banner_ = bannerObject_ ? bannerObject_->find("Text")->getComponent<Text>() : nullptr;
    if (bannerObject_) bannerObject_->setActive(false);
    loadSolution();
    rebuildLevel();
    setStatus(
        "Click an object to select it; drag to move; Q/E rotate; Del deletes; Ctrl+Z undoes; Ctrl+S saves. "
        "A path follower's route points drag on their own.");
    return true;
}

void LevelEditorWindow::buildLibrary() {
    GameObject* panel = spawn(
        panelEntry("Library", rectAt({0, 0}, {0, 1}, {0, 0.5f}, {kPad, 0}, {kLibraryW, -2 * kPad})), canvas_);
    if (!panel) return;
    spawn(textEntry("Title", topLeft({20, 18}, {kLibraryW - 40, 36}), "Templates", 28, kInk, true), panel);
    spawn(textEntry("Hint", topLeft({20, 54}, {kLibraryW - 40, 24}), "Click to place at the view centre", 15,
                    kInk.withAlpha(0.6f), false),
          panel);
    // However many templates there are, the list scrolls inside the panel.
    GameObject* list = spawn(scrollEntry("List", 88, 12, 16), panel);
    GameObject* content = list ? list->find("Content") : nullptr;
    if (!content) return;
    float y = 6;
    for (const std::string& path : LevelEditorModel::templateLibrary()) {
        // The button shows the file name alone, while the listener keeps the full path, which add
        // needs.
        const std::string name = std::filesystem::path(path).filename().string();
        GameObject* b =
            spawn(buttonEntry("Add" + name, topLeft({6, y}, {kLibraryW - 44, 34}), name, {1, 1, 1, 1}, kInk),
                  content);
        // A row is 34 high with a gap of 6. It is counted before the test, so a button that failed
        // leaves a gap.
        y += 40;
        if (!b) continue;
        // path is captured by value: the list it comes from is a temporary that is gone by the
        // time of a click.
        b->getComponent<Button>()->addListener([this, path] {
            std::string error;
            // The view centre is the phone's centre: where the player looks first.
            afterEdit(model_.add(path, {0, 0}, error), error);
        });
    }
    // The height reached by the rows sets the scrolling range; ten templates give 6 + 10 * 40 =
    // 406.
    content->getComponent<RectTransform>()->sizeDelta = {0, y};
}

void LevelEditorWindow::buildInspector() {
    GameObject* panel = spawn(
        panelEntry("Inspector", rectAt({1, 0}, {1, 1}, {1, 0.5f}, {-kPad, 0}, {kInspectorW, -2 * kPad})),
        canvas_);
    if (!panel) return;
    GameObject* t =
        spawn(textEntry("Title", topLeft({22, 16}, {kInspectorW - 44, 40}), "", 30, kInk, true), panel);
    title_ = t ? t->getComponent<Text>() : nullptr;
    struct Command {
        const char* name;
        const char* label;
        // A member function pointer lets one loop wire every command that takes no argument.
        // rotate needs an angle, so its two buttons are made separately below.
        void (LevelEditorWindow::*run)();
        bool main;
    };
    static const Command commands[] = {
        {"Save", "Save", &LevelEditorWindow::save, true},
        {"Undo", "Undo", &LevelEditorWindow::undo, false},
        {"Delete", "Delete", &LevelEditorWindow::remove, false},
        {"Record", "Record solution", &LevelEditorWindow::toggleRecording, false},
        {"Test", "Test play", &LevelEditorWindow::testPlay, false},
    };
    // Three buttons and two gaps of 8 share the row inside margins of 22: (500 - 44 - 16) / 3 is
    // about 146.7 each.
    const float bw = (kInspectorW - 44 - 8 * 2) / 3;
    for (size_t i = 0; i < std::size(commands); ++i) {
        const Command& c = commands[i];
        const float x = 22 + (i % 3) * (bw + 8), y = 64 + (i / 3) * 50;
        // The last two commands share the second row at (500 - 44 - 8) / 2 = 224 each. The layout
        // is made for five: a sixth would start at 22 + 2 * 232 = 486, beyond the right margin at
        // 478.
        const float w = i >= 3 ? (kInspectorW - 44 - 8) / 2 : bw;
        const float xx = i >= 3 ? 22 + (i - 3) * (w + 8) : x;
        GameObject* b =
            spawn(buttonEntry(c.name, topLeft({xx, y}, {w, 42}), c.label,
                              c.main ? kAccent : Color{1, 1, 1, 1}, c.main ? Color{1, 1, 1, 1} : kInk),
                  panel);
        if (!b) continue;
        auto run = c.run;
        b->getComponent<Button>()->addListener([this, run] { (this->*run)(); });
        // Kept because toggleRecording swaps this button's label.
        if (std::string(c.name) == "Record") recordButton_ = b->getComponent<Button>();
    }
    GameObject* rl =
        spawn(buttonEntry("RotateLeft", topLeft({22, 166}, {60, 36}), "-15°", {1, 1, 1, 1}, kInk), panel);
    GameObject* rr =
        spawn(buttonEntry("RotateRight", topLeft({88, 166}, {60, 36}), "+15°", {1, 1, 1, 1}, kInk), panel);
    if (rl) rl->getComponent<Button>()->addListener([this] { rotate(kTurn); });
    if (rr) rr->getComponent<Button>()->addListener([this] { rotate(-kTurn); });
    GameObject* sel = spawn(
        textEntry("Selection", topLeft({160, 166}, {kInspectorW - 182, 36}), "", 20, kInk, true), panel);
    selectionLabel_ = sel ? sel->getComponent<Text>() : nullptr;

    // The fields scroll inside the panel's lower part.
    GameObject* v = spawn(scrollEntry("Fields", 214, 70, 28), panel);
    if (v) {
        scroll_ = v->getComponent<ScrollRect>();
        // refreshFields empties and fills this object. Without it that method updates the
        // selection label and stops.
        fields_ = v->find("Content");
    }
    GameObject* st =
        spawn(textEntry("Status", rectAt({0, 0}, {1, 0}, {0.5f, 0}, {0, 12}, {-44, 50}), "", 16, kInk, false),
              panel);
    if (st) {
        status_ = st->getComponent<Text>();
        // Messages such as the opening help are longer than one line, and textEntry turns wrapping
        // off.
        status_->wrap = true;
    }
}

// A fault also goes to standard error, where it can still be read after the next message has
// replaced it on the status line.
void LevelEditorWindow::setStatus(const std::string& text, bool fault) {
    if (!status_) return;
    status_->text = text;
    status_->setColor(fault ? kFault : kInk.withAlpha(0.75f));
    if (fault) std::cerr << "edit: " << text << "\n";
}

// Called with the outcome of a model edit. error is a reference read only in this body, so a
// caller can pass the edit itself as the first argument: the edit has filled error before the body
// runs, whichever argument is evaluated first.
void LevelEditorWindow::afterEdit(bool ok, const std::string& error) {
    if (!ok) {
        setStatus(error, true);
        shownSelection_ = "\n";  // the refused text goes back to the value that stands
        return;
    }
    rebuildLevel();
    setStatus(model_.dirty() ? "Changed; Ctrl+S saves." : "As saved.");
}

// Destroys the live level and instantiates the model's tree again, so pointers into the old copy
// are dead afterwards. With no tree levelRoot_ is null, which liveSelected and pick test for.
void LevelEditorWindow::rebuildLevel() {
    Scene& scene = engine_.scene();
    if (levelRoot_) scene.destroyImmediate(levelRoot_);
    levelRoot_ = model_.tree() ? instantiate(*model_.tree(), scene) : nullptr;
    if (title_) title_->text = "Level " + std::to_string(level_) + (model_.dirty() ? "  (unsaved)" : "");
    shownSelection_ = "\n";  // fields are shown afresh
}

GameObject* LevelEditorWindow::liveSelected() const {
    return levelRoot_ && !model_.selection().empty() ? levelRoot_->find(model_.selection()) : nullptr;
}

Vec2 LevelEditorWindow::toWorld(Vec2 screen) const {
    return camera_->screenToWorldPoint(screen, engine_.screen);
}

Vec2 LevelEditorWindow::toPixels(Vec2 world) const {
    Vec2 s = camera_->worldToScreenPoint(world, engine_.screen);
    // On a screen 860 high, a point 200 above the bottom comes out as 660 below the top.
    return {s.x, static_cast<float>(engine_.screen.height) - s.y};
}

// The pixels an object's art covers, from what its renderers would draw.
bool LevelEditorWindow::boundsOf(const GameObject& o, PixelRect& r) const {
    // A private list: the renderers draw into it only so that their vertices can be measured, and
    // none of it reaches the screen.
    DrawList list;
    const RenderView view = camera_->renderView(engine_.screen);
    for (Drawable* d : o.getComponentsInChildren<Drawable>())
        if (d->isLive() && !d->screenSpace()) d->draw(list, view);
    // The corners start inside out, so the first vertex replaces both. With no vertices lo.x stays
    // above hi.x, which is what the test after the loop looks for.
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (const DrawItem& item : list.items())
        for (const DrawVertex& v : item.vertices) {
            lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
            hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
        }
    if (lo.x > hi.x) {
        // Nothing drawn: a small square at its place, so it can still be picked.
        Vec2 p = toPixels(o.position().xy());
        r = {p.x - 14, p.y - 14, 28, 28};
        return true;
    }
    r = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return true;
}

// The smallest object under the point, so a rock on the ground wins over the ground.
std::string LevelEditorWindow::pick(Vec2 screen) const {
    // Turned into pixel rows, to match the boxes that boundsOf returns.
    const Vec2 p{screen.x, static_cast<float>(engine_.screen.height) - screen.y};
    std::string best;
    float bestArea = 1e18f;
    for (const std::string& path : model_.selectablePaths()) {
        GameObject* o = levelRoot_ ? levelRoot_->find(path) : nullptr;
        PixelRect r;
        if (!o || !o->activeInHierarchy() || !boundsOf(*o, r)) continue;
        if (p.x < r.x || p.x > r.x + r.w || p.y < r.y || p.y > r.y + r.h) continue;
        // Area is that of the bounding box. The comparison is strict, so of two boxes with equal
        // area the one listed first by selectablePaths wins.
        if (r.w * r.h < bestArea) best = path, bestArea = r.w * r.h;
    }
    // Still empty when nothing was hit, and select takes that as clearing the selection.
    return best;
}

void LevelEditorWindow::drawMarks(DrawList& out, const RenderView& view) {
    const float w = static_cast<float>(view.width), h = static_cast<float>(view.height);
    // What the phone shows, with the rest of the paper dimmed.
    Vec2 a = toPixels({-kPhoneHalfW, kPhoneHalfH}), b = toPixels({kPhoneHalfW, -kPhoneHalfH});
    const Color dim{0.18f, 0.16f, 0.12f, 0.16f};
    // The four boxes do not overlap: two span the full width, and two fill the sides between them.
    // A translucent overlap would show as darker corners.
    fillBox(out, {0, 0, w, a.y}, dim);
    fillBox(out, {0, b.y, w, h - b.y}, dim);
    fillBox(out, {0, a.y, a.x, b.y - a.y}, dim);
    fillBox(out, {b.x, a.y, w - b.x, b.y - a.y}, dim);
    outlineBox(out, {a.x, a.y, b.x - a.x, b.y - a.y}, 2, kInk.withAlpha(0.45f));

    // The recorded solution, faint, so the author sees what the level is tuned for.
    auto polyline = [&](const std::vector<Vec2>& pts, float width, Color c) {
        for (size_t i = 1; i < pts.size(); ++i)
            fillSegment(out, toPixels(pts[i - 1]), toPixels(pts[i]), width, c);
        // Discs as wide as the line round off its joints and ends, and make a single point visible
        // as a dot.
        for (const Vec2& p : pts) fillDisc(out, toPixels(p), width / 2, c);
    };
    if (!recording_) polyline(solution_, 4, {0.64f, 0.68f, 0.78f, 1});  // opaque: no darker joints
    if (recording_) polyline(stroke_, 9, kInk);

    GameObject* o = liveSelected();
    PixelRect r;
    // While recording, a press starts a stroke and not an edit, so no frame or handles are shown.
    if (!o || recording_ || !boundsOf(*o, r)) return;
    // onPointer adds the same margin of 6 before it asks for the rotate handle; change both
    // together.
    r = {r.x - 6, r.y - 6, r.w + 12, r.h + 12};
    outlineBox(out, r, 2.5f, kSelect);
    for (Vec2 c : {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y}, Vec2{r.x, r.y + r.h}, Vec2{r.x + r.w, r.y + r.h}}) {
        fillBox(out, {c.x - 6, c.y - 6, 12, 12}, kSelect);
        fillBox(out, {c.x - 4, c.y - 4, 8, 8}, {1, 1, 1, 1});
    }
    const Vec2 handle = rotateHandle(r);
    fillSegment(out, {r.x + r.w / 2, r.y}, handle, 2.5f, kSelect);
    fillDisc(out, handle, 10, kSelect);
    fillDisc(out, handle, 6, {1, 1, 1, 1});

    // A path follower's route, each point a handle of its own.
    std::vector<Vec2> route;
    for (const EditorRoutePoint& point : model_.selectedRoute()) route.push_back(toPixels(point.world));
    // The model learns the new place on release, so until then the dragged point is drawn from
    // routePointAt_.
    if (drag_ == Drag::RoutePoint && routePoint_ < route.size()) route[routePoint_] = toPixels(routePointAt_);
    for (size_t i = 1; i < route.size(); ++i)
        fillSegment(out, route[i - 1], route[i], 2, kSelect.withAlpha(0.6f));
    for (const Vec2& point : route) {
        fillDisc(out, point, kRouteHandleRadius, kSelect);
        fillDisc(out, point, kRouteHandleRadius - 3, {1, 1, 1, 1});
    }
}

// True while a field has the keyboard. frame then skips onKeys, so Backspace removes a letter and
// not the selected object, and a typed q or e does not turn it.
bool LevelEditorWindow::typing() const {
    GameObject* sel = EventSystem::of(engine_.scene()).currentSelected();
    auto* field = sel ? sel->getComponent<InputField>() : nullptr;
    return field && field->isFocused();
}

void LevelEditorWindow::frame() {
    if (!camera_) return;
    // The first close with unsaved changes only warns; work is never lost to a stray click.
    if (engine_.quitRequested && model_.dirty() && !warnedClose_) {
        // Taking the request back keeps the window open for the warning.
        engine_.quitRequested = false;
        warnedClose_ = true;
        setStatus("Unsaved changes: Ctrl+S saves them; close again to discard them.", true);
    }
    // The level sits in the middle between the panels, whatever the window's size.
    const Screen& s = engine_.screen;
    // Pixels per canvas unit, from the height alone, in step with matchWidthOrHeight = 1 on the
    // canvas.
    const float scale = static_cast<float>(s.height) / kWindowH;
    // Halfway between the library's right edge and the inspector's left one, in pixels. At 1280 by
    // 860 the scale is 1 and this is (264 + 766) / 2 = 515.
    const float middle =
        (kPad + kLibraryW + (static_cast<float>(s.width) / scale - kInspectorW - kPad)) / 2 * scale;
    const float ppu = camera_->pixelsPerUnit(s);
    // Moving the camera right shifts the level left. In the example above, (640 - 515) / ppu world
    // units put the level's centre at pixel 515.
    camera_->gameObject()->setLocalPosition({(static_cast<float>(s.width) / 2 - middle) / ppu, 0, -10});

    if (card_->gameObject()->activeSelf()) {
        // A fresh press, not the release of the click that opened the card.
        if (engine_.input.mouseButtonDown()) {
            card_->gameObject()->setActive(false);
            canvas_->setActive(true);
        }
        // While the card is up, neither the pointer nor the keys reach the level behind it.
        return;
    }
    onPointer();
    if (!typing()) onKeys();
    // The one place that rebuilds the rows. A field's listener merely marks them stale through
    // shownSelection_, so no row is destroyed while its own listener is still running. Coming
    // after the input, it also shows a new selection in the same frame.
    if (shownSelection_ != model_.selection()) refreshFields();
}

void LevelEditorWindow::onPointer() {
    Input& in = engine_.input;
    const Vec2 p = in.mousePosition();
    if (in.mouseButtonDown()) {
        // Tested on the press alone, so a drag begun on the level carries on across the panels.
        if (EventSystem::of(engine_.scene()).raycast(p).object) return;  // the panels have it
        dragStart_ = p;
        if (recording_) {
            drag_ = Drag::Stroke;
            stroke_ = {toWorld(p)};
            return;
        }
        const Vec2 pix{p.x, static_cast<float>(engine_.screen.height) - p.y};
        // Handles are tried before objects: first the route points, then the rotate handle, then a
        // new pick. They often lie over other objects, which would otherwise take the press.
        const auto route = model_.selectedRoute();
        for (size_t i = 0; i < route.size(); ++i)
            if (distance(pix, toPixels(route[i].world)) < kRouteHandleRadius + 4) {
                // The first point within 12 pixels wins, in route order, even if a later one is
                // nearer.
                drag_ = Drag::RoutePoint;
                routePoint_ = i;
                routePointAt_ = route[i].world;
                return;
            }
        PixelRect r;
        if (GameObject* o = liveSelected(); o && boundsOf(*o, r)) {
            r = {r.x - 6, r.y - 6, r.w + 12, r.h + 12};
            if (distance(pix, rotateHandle(r)) < 16) {
                drag_ = Drag::Rotate;
                startAngles_ = o->localEulerAngles();
                return;
            }
        }
        // A press on empty paper clears the selection. On an object, the same press selects it and
        // begins a move, so it can be dragged without a click beforehand.
        model_.select(pick(p));
        if (GameObject* o = liveSelected()) {
            drag_ = Drag::Move;
            startPosition_ = o->position();
        } else {
            drag_ = Drag::None;
        }
        return;
    }
    if (drag_ == Drag::None) return;
    // Looked up again in each frame: the object can go in the middle of a drag, for example
    // through the Delete key, so the branches below test it.
    GameObject* o = liveSelected();
    if (in.mouseButton()) {
        if (drag_ == Drag::Stroke) {
            Vec2 w = toWorld(p);
            // Steps of 0.02 world units or less are left out, so a pointer at rest does not pile
            // up points.
            if (distance(w, stroke_.back()) > 0.02f) stroke_.push_back(w);
        } else if (drag_ == Drag::RoutePoint) {
            routePointAt_ = toWorld(p);
        } else if (drag_ == Drag::Move && o) {
            // Both ends are converted with the same camera, so its offset cancels out and only the
            // movement remains.
            const Vec2 delta = toWorld(p) - toWorld(dragStart_);
            o->setPosition({startPosition_.x + delta.x, startPosition_.y + delta.y, startPosition_.z});
        } else if (drag_ == Drag::Rotate && o) {
            const Vec2 centre = o->position().xy();
            const Vec2 from = toWorld(dragStart_) - centre, to = toWorld(p) - centre;
            // The angle between two directions from the object's centre, from radians to degrees.
            // Crossing the negative x axis shifts it by a full turn, which is the same
            // orientation: from 170 to -170 gives -340, the same as 20.
            float turn = (std::atan2(to.y, to.x) - std::atan2(from.y, from.x)) * 57.29578f;
            // It is the turn that snaps, not the final angle: an object standing at 7 degrees goes
            // to 12, 17 and so on.
            if (!in.getKey(0x400000E1)) turn = std::round(turn / 5) * 5;  // left shift: free turn
            o->setLocalEulerAngles({startAngles_.x, startAngles_.y, startAngles_.z + turn});
        }
        return;
    }
    // Released: one edit for the whole drag.
    const Drag finished = drag_;
    drag_ = Drag::None;
    std::string error;
    if (finished == Drag::Stroke) {
        // Added without the spacing test, so the stroke ends where the button was let go. Even a
        // plain click therefore gives two points.
        stroke_.push_back(toWorld(p));
        const bool ok = model_.saveSolution(stroke_, error);
        if (ok) {
            // Read back from the file, so the faint line shows what a test play will read.
            loadSolution();
            toggleRecording();
            setStatus("Solution saved to " + model_.solutionFile() + "; Test play runs it.");
        } else {
            // Recording stays on after a failure, so the next press begins a new stroke.
            setStatus(error + "; draw again, or press Record solution to stop.", true);
        }
        stroke_.clear();
    } else if (finished == Drag::RoutePoint && distance(p, dragStart_) > 2) {
        // Reached only after more than 2 pixels of movement, so a plain click on a handle makes no
        // undo step.
        afterEdit(model_.moveRoutePoint(routePoint_, toWorld(p), &error), error);
    } else if (finished == Drag::Move && o && distance(p, dragStart_) > 2) {
        // The live object already stands where the drag left it, so its position is the value to
        // store.
        afterEdit(model_.moveTo(o->position().xy(), &error), error);
    } else if (finished == Drag::Rotate && o) {
        // The snapped turn is read from the live object, which then gets its old angles back. The
        // model applies the turn and the rebuild shows it; if the edit is refused, the object is
        // already back at its old angle.
        const float turn = o->localEulerAngles().z - startAngles_.z;
        o->setLocalEulerAngles(startAngles_);
        if (std::fabs(turn) > 0.01f) afterEdit(model_.rotateBy(turn, &error), error);
    }
}

void LevelEditorWindow::onKeys() {
    Input& in = engine_.input;
    // onPointer tests the same left shift code, as a bare number, for its free turn.
    constexpr int kLeftCtrl = 0x400000E0, kRightCtrl = 0x400000E4, kLeftShift = 0x400000E1, kDelete = 127;
    const bool ctrl = in.getKey(kLeftCtrl) || in.getKey(kRightCtrl);
    const bool fine = in.getKey(kLeftShift);
    if (ctrl && in.getKeyDown('s')) save();
    if (ctrl && in.getKeyDown('z')) undo();
    // With control held the plain keys are ignored, so Ctrl+E does not also turn the object.
    if (ctrl) return;
    if (in.getKeyDown(kDelete) || in.getKeyDown(keys::Backspace)) remove();
    if (in.getKeyDown('q')) rotate(fine ? kFineTurn : kTurn);
    if (in.getKeyDown('e')) rotate(-(fine ? kFineTurn : kTurn));
    if (in.getKeyDown(keys::Escape)) {
        if (recording_)
            toggleRecording();
        else
            model_.select("");
    }
    // The first key in this order wins, so two arrows pressed in one frame still give one straight
    // step and one edit.
    const Vec2 nudge = in.getKeyDown(keys::Left)    ? Vec2{-kNudge, 0}
                       : in.getKeyDown(keys::Right) ? Vec2{kNudge, 0}
                       : in.getKeyDown(keys::Up)    ? Vec2{0, kNudge}
                       : in.getKeyDown(keys::Down)  ? Vec2{0, -kNudge}
                                                    : Vec2{};
    if ((nudge.x != 0 || nudge.y != 0) && !model_.selection().empty()) {
        std::string error;
        // The step is added to the position the model holds, not to that of the live copy.
        afterEdit(model_.moveTo(model_.selectedPosition() + nudge * (fine ? 0.2f : 1.0f), &error), error);
    }
}

void LevelEditorWindow::refreshFields() {
    // After an edit of the same object the list stays where the author was reading.
    const bool same = shownSelection_ == "\n" && fieldsFor_ == model_.selection();
    // Read before the rows are destroyed, while the position still refers to the old list.
    const float keep = scroll_ ? scroll_->verticalNormalizedPosition() : 1;
    // Setting shownSelection_ stops frame from asking again until the selection changes or an edit
    // resets it.
    shownSelection_ = fieldsFor_ = model_.selection();
    if (selectionLabel_) {
        std::string label = shownSelection_.empty() ? "Nothing selected" : shownSelection_;
        selectionLabel_->text = label;
    }
    if (!fields_) return;
    while (fields_->childCount() > 0) engine_.scene().destroyImmediate(fields_->child(0));
    // The running offset from the top; headers and rows are placed by it, and in the end it is the
    // height of the content.
    float y = 8;
    const float width = kInspectorW - 28;
    for (const EditorComponent& c : model_.selectedComponents()) {
        spawn(
            textEntry("Header", topLeft({12, y}, {width - 24, 32}), c.engine ? c.type + "  (engine)" : c.type,
                      21, c.engine ? kInk.withAlpha(0.6f) : kSelect, true),
            fields_);
        y += 36;
        for (const auto& [name, value] : c.fields) {
            Json row = {{"name", name},
                        {"components", {topLeft({0, y}, {width, kRowH - 4})}},
                        {"children",
                         {textEntry("Name", topLeft({20, 0}, {170, kRowH - 4}), name, 17,
                                    kInk.withAlpha(0.75f), false),
                          {{"name", "Box"},
                           {"components",
                            {topLeft({196, 2}, {width - 212, kRowH - 8}),
                             {{"type", "Image"}, {"color", "#ffffff"}, {"cornerRadius", 8}},
                             {{"type", "InputField"}, {"textComponent", {{"ref", "Box/Text"}}}}}},
                           {"children",
                            {textEntry("Text", rectAt({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-16, 0}),
                                       model_.fieldText(value), 16, kInk, false)}}}}}};
            GameObject* r = spawn(row, fields_);
            y += kRowH;
            if (!r) continue;
            auto* field = r->find("Box")->getComponent<InputField>();
            field->setText(model_.fieldText(value));
            // Copied for the listener, since c belongs to a temporary list that is gone when the
            // author finishes typing.
            const std::string type = c.type, fieldName = name;
            const int occurrence = c.occurrence;
            // The text as the row was built. Leaving a box without a change compares equal and so
            // makes no edit and no undo step.
            const std::string was = model_.fieldText(value);
            field->addEndEditListener([this, type, occurrence, fieldName, was](const std::string& text) {
                if (text == was) return;
                std::string error;
                const bool ok = model_.setField(type, occurrence, fieldName, text, error);
                afterEdit(ok, error);
                // Comes after afterEdit to replace its general message; a refused edit keeps its
                // error on show.
                if (ok) setStatus(type + "." + fieldName + " = " + text);
            });
        }
        y += 8;
    }
    if (auto* rt = fields_->getComponent<RectTransform>()) rt->sizeDelta = {0, y};
    // Has to follow the new height, because the position is a share of the scrolling range. 1 is
    // the top, where a newly selected object starts.
    if (scroll_) scroll_->setVerticalNormalizedPosition(same ? keep : 1);
}

void LevelEditorWindow::save() {
    std::string error;
    if (!model_.save(error)) return setStatus(error, true);
    // The authoring step may have changed the document, so the live level, the title and the
    // fields are all shown again.
    rebuildLevel();
    setStatus("Saved " + model_.file() + " (the authoring step ran).");
}

void LevelEditorWindow::undo() {
    if (!model_.undo()) return setStatus("Nothing to undo.");
    rebuildLevel();
    setStatus("Undone.");
}

void LevelEditorWindow::remove() {
    if (model_.selection().empty()) return setStatus("Select an object to delete.");
    // Copied first: selection() returns a reference, and removing the object may change what it
    // refers to.
    const std::string what = model_.selection();
    std::string error;
    afterEdit(model_.removeSelected(&error), error);
    // An empty error means the object went. Otherwise afterEdit has shown the reason, and this
    // message must not cover it.
    if (error.empty()) setStatus("Deleted " + what + "; Ctrl+Z brings it back.");
}

void LevelEditorWindow::rotate(float degrees) {
    if (model_.selection().empty()) return setStatus("Select an object to rotate.");
    std::string error;
    afterEdit(model_.rotateBy(degrees, &error), error);
}

// The Record button, Escape and a saved stroke all come through here, so a half-drawn stroke and a
// running drag are dropped in one place.
void LevelEditorWindow::toggleRecording() {
    recording_ = !recording_;
    stroke_.clear();
    drag_ = Drag::None;
    if (bannerObject_) bannerObject_->setActive(recording_);
    if (banner_) banner_->text = "Draw the solution stroke  ·  Esc cancels";
    if (recordButton_)
        if (auto* label = recordButton_->gameObject()->find("Label")->getComponent<Text>())
            label->text = recording_ ? "Cancel recording" : "Record solution";
    // Leaving the mode sets no status, so the message of whoever ended it stands.
    if (recording_) setStatus("Draw the stroke that solves the level, as a player would.");
}

// Takes the first stroke only. A missing or unreadable file leaves the line empty without a
// message, since a level need not have a solution yet.
void LevelEditorWindow::loadSolution() {
    solution_.clear();
    // The form of exists that takes an error code does not throw; a path that cannot be examined
    // counts as missing.
    std::error_code ec;
    if (!std::filesystem::exists(model_.solutionFile(), ec)) return;
    std::string error;
    if (auto strokes = readStrokeFile(model_.solutionFile(), &error); strokes && !strokes->empty())
        solution_ = strokes->front().points;
}

void LevelEditorWindow::testPlay() {
    std::error_code ec;
    if (!std::filesystem::exists(model_.solutionFile(), ec))
        return setStatus("No solution yet: press Record solution and draw it.", true);
    // Play reads the level from its file, so what is tested is what is saved.
    if (model_.dirty()) save();
    // Still dirty means that the save was refused, and save has already shown why.
    if (model_.dirty()) return;
    PlayResult r = playSaved(level_, model_.solutionFile());
    // The last picture must go before its handle is overwritten, or nothing could release it any
    // more.
    if (card_->result.picture) releaseTexture(card_->result.picture);
    card_->result = r;
    // The panels give way to the card; frame brings them back on the next press.
    canvas_->setActive(false);
    card_->gameObject()->setActive(true);
    setStatus(r.ran ? (r.win ? "The solution wins." : "The solution loses.") : r.error, !r.win);
}

}  // namespace

// Registers the subcommand and returns the function that runs it. That function gives 1 when
// something cannot be loaded or built, 2 for a level outside the catalogue, and otherwise the code
// from the window's loop.
ToolRunner addEditTool(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "edit",
        "Open a level in the level editor window: move, rotate, add and delete objects, edit their fields, "
        "record the solution, test-play and save.\nExample: inkguard edit --level 3");
    // Shared by the option, which CLI11 fills while parsing, and the runner, which reads it later.
    // A plain local would be gone by then.
    auto level = std::make_shared<int>(0);
    cmd->add_option("--level", *level, "Level number, 1 for the first catalogue entry")->required();
    return [level] {
        std::string error;
        // Has to come first: the model builds the template when it opens it, and that needs the
        // component types registered.
        if (!bootGameTypes(resourceFolder(), &error)) {
            std::cerr << "edit: " << error << "\n";
            return 1;
        }
        DataParam::ResetForNewRun();
        // Fills the catalogue that the range check and templatePath below read.
        DataParam::LoadInfoLevel();
        const int count = DataParam::createLevel.count();
        if (*level < 1 || *level > count) {
            std::cerr << "edit: level " << *level << " is not in the catalogue, which has levels 1 to "
                      << count << "\n";
            return 2;
        }
        // The option counts from 1 and the catalogue from 0, so --level 3 reads entry 2.
        const std::string file = resources().filePath(DataParam::createLevel.templatePath(*level - 1));
        Device::setServiceMode(ServiceMode::Recorded);
        openAudio(true);
        Engine engine;
        LevelEditorModel model;  // its template trees live in the engine's resources
        // Opened before there is a window, so a template that does not build ends in a message on
        // the terminal.
        if (!model.open(file, error)) {
            std::cerr << "edit: " << error << "\n";
            return 1;
        }
        // Set before build, so the first layout already has the size that runWindow is given
        // below.
        engine.screen.width = kWindowW;
        engine.screen.height = kWindowH;
        if (!engine.loadSceneNow("Empty")) {
            std::cerr << "edit: cannot open an empty scene\n";
            return 1;
        }
        // Declared after engine and model, so it is destroyed before the two things it refers to.
        LevelEditorWindow editor(engine, model, *level);
        if (!editor.build()) return 1;
        const int code = runWindow(engine, {kWindowW, kWindowH, "Inkguard level editor", 0});
        // Closing does not save, so the terminal keeps a note of which file was left unsaved.
        if (model.dirty()) std::cerr << "edit: closed with unsaved changes to " << model.file() << "\n";
        return code;
    };
}

}  // namespace ink
