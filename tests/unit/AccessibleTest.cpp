// The forms' accessible objects as screen readers use them: the confirmation window's tree, the
// buttons' default action and the announcements of changes.
#include "support/Fixture.h"
#include "support/Msaa.h"
#include "uninstall/Uninstall.h"

#include "vcl/platform/Text.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Object = vcl::ComPtr<IAccessible>;
using fixture::ChildId;
using fixture::ClientObject;
using fixture::LongOf;
using fixture::Name;
using fixture::TakeAnsi;

// accLocation gives a width and a height. The sums turn them into right and bottom edges, so that
// EqualRect can compare the result with what OnScreen gives.
RECT Location(IAccessible* o, long id) {
    long left = 0, top = 0, width = 0, height = 0;
    o->accLocation(&left, &top, &width, &height, ChildId(id));
    return {left, top, left + width, top + height};
}

RECT OnScreen(const vcl::TControl& control) {
    RECT r = control.BoundsRect();
    // The bounds are relative to the parent's client area, while accessibility works in screen
    // coordinates. A null target window means the screen, and the 2 maps both corners of the
    // rectangle in one call.
    MapWindowPoints(control.Parent().Handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The middle of a control, in its form's client coordinates.
POINT Middle(const vcl::TControl& control) {
    RECT r = control.BoundsRect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// What a hit test or a navigation step found: a child id, or -1 for an object of its own.
long Found(const VARIANT& v) {
    if (v.vt == VT_DISPATCH) {
        // The caller owns the reference that comes back in the variant. The tests need only its
        // kind, so it is released here.
        v.pdispVal->Release();
        return -1;
    }
    // -2 marks a variant of an unexpected type. It can be taken neither for a child id, nor for
    // CHILDID_SELF, which is 0, nor for the -1 of an object.
    return v.vt == VT_I4 ? v.lVal : -2;
}

long HitAt(IAccessible* o, HWND wnd, POINT p) {
    // accHitTest expects screen coordinates, while the tests name points in the window's client
    // area.
    ClientToScreen(wnd, &p);
    VARIANT v;
    VariantInit(&v);
    o->accHitTest(p.x, p.y, &v);
    return Found(v);
}

long Navigate(IAccessible* o, long direction, long from) {
    VARIANT v;
    VariantInit(&v);
    o->accNavigate(direction, ChildId(from), &v);
    // An empty variant is the answer when there is nothing in that direction. It becomes 0 here,
    // before Found would turn it into -2.
    return v.vt == VT_EMPTY ? 0 : Found(v);
}

void PumpMessages() {
    MSG msg;
    // Handles what is waiting and returns as soon as the queue is empty. A GetMessage loop would
    // block here, as nobody posts a quit.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class AccessibleWindow : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::Application().Initialize();
        form = std::make_unique<TUninstallF>();
        form->Show(SW_SHOWNOACTIVATE);
        client = ClientObject(form->Handle());
        ASSERT_TRUE(client);
    }
    std::unique_ptr<TUninstallF> form;
    // Declared after the form and so destroyed before it: at the end of a test the reference is
    // released while the window still exists.
    Object client;
};

TEST_F(AccessibleWindow, ListsTheControlsAsDrawnBeforeAndAfterJasLookChange) {
    struct Expected {
        vcl::TControl* control;
        const char* name;
        long role;
    };
    // The position gives the child id: entry 0 is child 1, entry 4 is child 5. The other tests use
    // the same ids, such as 4 for BJA and 5 for BNein.
    const Expected children[] = {
        {form->myLabel3d1, "Torvel 98 - Deinstallationsprogramm", ROLE_SYSTEM_STATICTEXT},
        {form->Label1, "Sind Sie sicher, daß Sie Torvel 98 mit all seinen Komponenten",
         ROLE_SYSTEM_STATICTEXT},
        {form->Label2, "deinstallieren möchten?", ROLE_SYSTEM_STATICTEXT},
        {form->BJA, "JA", ROLE_SYSTEM_PUSHBUTTON},
        {form->BNein, "NEIN", ROLE_SYSTEM_PUSHBUTTON},
    };
    // The children from hiddenFrom to hiddenTo must be reported invisible, the rest of the five
    // with a state of exactly 0. Only the count covers a sixth child, since the bar answers
    // through an object of its own.
    auto check = [&](long hiddenFrom, long hiddenTo, long count) {
        long actual = 0;
        client->get_accChildCount(&actual);
        EXPECT_EQ(actual, count);
        for (long id = 1; id <= 5; ++id) {
            const Expected& e = children[id - 1];
            EXPECT_EQ(Name(client.get(), id), e.name);
            EXPECT_EQ(LongOf(&IAccessible::get_accRole, client.get(), id), e.role) << e.name;
            bool hidden = id >= hiddenFrom && id <= hiddenTo;
            EXPECT_EQ(LongOf(&IAccessible::get_accState, client.get(), id),
                      hidden ? STATE_SYSTEM_INVISIBLE : 0)
                << e.name;
            RECT location = Location(client.get(), id), expected = OnScreen(*e.control);
            EXPECT_TRUE(EqualRect(&location, &expected)) << e.name;
        }
    };
    // The range from 0 to -1 holds no id, so none of the five is expected to be hidden.
    check(0, -1, 5);
    EXPECT_EQ(HitAt(client.get(), form->Handle(), Middle(*form->Label1)), 2)
        << "the first question line";
    EXPECT_EQ(HitAt(client.get(), form->Handle(), Middle(*form->BJA)), 4) << "JA";
    EXPECT_EQ(HitAt(client.get(), form->Handle(), {5, 5}), CHILDID_SELF) << "the bare window";
    EXPECT_EQ(Navigate(client.get(), NAVDIR_FIRSTCHILD, CHILDID_SELF), 1);
    EXPECT_EQ(Navigate(client.get(), NAVDIR_NEXT, 4), 5);
    EXPECT_EQ(Navigate(client.get(), NAVDIR_NEXT, 5), 0) << "no child after NEIN yet";
    EXPECT_EQ(Navigate(client.get(), NAVDIR_PREVIOUS, 1), 0);

    // What "JA" shows before its run: the question goes, the bar, a real window, comes.
    form->Label1->SetVisible(false);
    form->Label2->SetVisible(false);
    form->PB1->SetVisible(true);
    // Hidden labels keep their ids 2 and 3 and still count, only their state changes. With the bar
    // the count goes from 5 to 6.
    check(2, 3, 6);
    // The same point gave 2 before. A hidden label is no longer hit, so the window itself answers.
    EXPECT_EQ(HitAt(client.get(), form->Handle(), Middle(*form->Label1)), CHILDID_SELF);
    EXPECT_EQ(HitAt(client.get(), form->Handle(), Middle(*form->PB1)), -1)
        << "the bar's own object";
    EXPECT_EQ(Navigate(client.get(), NAVDIR_NEXT, 5), -1);
    EXPECT_EQ(Navigate(client.get(), NAVDIR_LASTCHILD, CHILDID_SELF), -1);
    IDispatch* bar = nullptr;
    EXPECT_EQ(client->get_accChild(ChildId(6), &bar), S_OK);
    ASSERT_TRUE(bar);
    bar->Release();
}

// The removal's first pass gives the hidden file list its window and fills it with the folder's
// names. The list must not join the tree: neither its names nor a moved id for the bar.
TEST_F(AccessibleWindow, AHiddenWindowIsNoChildAndTheBarKeepsItsId) {
    form->Label1->SetVisible(false);
    form->Label2->SetVisible(false);
    form->PB1->SetVisible(true);
    // Run before and after the list gets its window, with the same expectations, so that a change
    // in the count or in the bar's id shows up as a difference between the two calls.
    auto expectTheBarAsTheLastChild = [&](const char* when) {
        long count = 0;
        EXPECT_EQ(client->get_accChildCount(&count), S_OK) << when;
        EXPECT_EQ(count, 6) << when;
        IDispatch* child = nullptr;
        ASSERT_EQ(client->get_accChild(ChildId(6), &child), S_OK) << when;
        ASSERT_TRUE(child) << when;
        IAccessible* object = nullptr;
        child->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&object));
        child->Release();
        ASSERT_TRUE(object) << when;
        HWND window = nullptr;
        // Asks the object which window it belongs to. Count and id alone would not tell the bar
        // from the file list, should the list have taken its place as child 6.
        WindowFromAccessibleObject(object, &window);
        object->Release();
        EXPECT_EQ(window, form->PB1->Handle()) << "child 6 is the bar " << when;
        IDispatch* none = nullptr;
        // Id 7 lies just past the last child and must be refused, and there must be no way on from
        // child 6. Either would give away the hidden list.
        EXPECT_EQ(client->get_accChild(ChildId(7), &none), E_INVALIDARG) << when;
        EXPECT_EQ(Navigate(client.get(), NAVDIR_NEXT, 6), 0) << when;
    };
    expectTheBarAsTheLastChild("before the first pass");

    std::string folder = fixture::FreshFolder("AccessibleHiddenList");
    fixture::MakeFile(folder + "\\Geheim.txt");
    form->FileListBox1->ApplyFilePath(vcl::HeldFolder::Open(vcl::Widen(folder)));
    // Windows does not remove a folder that is a process's current directory, so the process must
    // stand elsewhere before RemoveTree is called.
    SetCurrentDirectoryA("C:\\");
    ASSERT_TRUE(form->FileListBox1->HandleAllocated());
    ASSERT_EQ(form->FileListBox1->Items(2), "Geheim.txt") << "the list holds the folder's names";
    EXPECT_FALSE(form->FileListBox1->Visible());
    expectTheBarAsTheLastChild("after the list was filled");
    fixture::RemoveTree(folder);
}

TEST_F(AccessibleWindow, NamesCaptionsAsTheyAreDrawn) {
    // A single "&" marks the access key and drops out of the name, a double one is drawn as one,
    // and one at the very end stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"&Ja", "Ja"}, {"A && B", "A & B"}, {"Ende&", "Ende&"}, {"ohne", "ohne"}};
    for (const auto& [caption, name] : cases) {
        form->Label1->SetCaption(caption);
        EXPECT_EQ(Name(client.get(), 2), name) << caption;
    }
    form->Label1->SetShowAccelChar(false);
    // The caption is still "ohne" from the last case of the loop. Without an "&" the name must not
    // depend on the setting.
    EXPECT_EQ(Name(client.get(), 2), "ohne");
    form->Label1->SetCaption("A && B");
    EXPECT_EQ(Name(client.get(), 2), "A && B") << "drawn without prefix handling";
    form->BJA->SetCaption("&JA");
    EXPECT_EQ(Name(client.get(), 4), "&JA") << "buttons draw their caption as it is";
}

TEST_F(AccessibleWindow, NeinsDefaultActionClosesTheWindowAsAClickDoes) {
    BSTR action = nullptr;
    client->get_accDefaultAction(ChildId(5), &action);
    EXPECT_EQ(TakeAnsi(action), "Drücken");
    // S_OK says only that the click was accepted. The window stays until PumpMessages delivers it,
    // which the two visibility checks around that call tell apart.
    EXPECT_EQ(client->accDoDefaultAction(ChildId(5)), S_OK);
    EXPECT_TRUE(IsWindowVisible(form->Handle())) << "the click comes from the message loop";
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
}

TEST_F(AccessibleWindow, DefaultActionIsRefusedWhereTheMouseCouldNotClick) {
    const struct {
        const char* name;
        void (*prepare)(TUninstallF& form);
        long id;
        HRESULT result;
    } cases[] = {
        {"disabled button", [](TUninstallF& f) { f.BNein->SetEnabled(false); }, 5, E_FAIL},
        {"hidden button", [](TUninstallF& f) { f.BNein->SetVisible(false); }, 5, E_FAIL},
        {"disabled window", [](TUninstallF& f) { EnableWindow(f.Handle(), FALSE); }, 5, E_FAIL},
        {"label", [](TUninstallF&) {}, 2, DISP_E_MEMBERNOTFOUND},
    };
    for (const auto& c : cases) {
        // Each case changes its form, so each gets a new one, and with it a new client object, as
        // the old one belongs to the window that is replaced.
        form = std::make_unique<TUninstallF>();
        form->Show(SW_SHOWNOACTIVATE);
        client = ClientObject(form->Handle());
        c.prepare(*form);
        EXPECT_EQ(client->accDoDefaultAction(ChildId(c.id)), c.result) << c.name;
        // A click that was queued in spite of the refusal would take effect here and close the
        // window, which the next check would notice.
        PumpMessages();
        EXPECT_TRUE(IsWindow(form->Handle()) && IsWindowVisible(form->Handle())) << c.name;
    }
}

TEST_F(AccessibleWindow, DefaultActionIsNotReenteredWhileItsHandlerRuns) {
    int runs = 0;
    // A handler that pumps messages, as the run does while its dialogs are shown.
    form->BJA->OnClick = {"BJAClick", [&](vcl::TObject&) {
                              // Bounded, so that a missing guard shows as a count, not a hang.
                              if (++runs < 3) client->accDoDefaultAction(ChildId(4));
                              // This inner loop meets the second queued click while the first is
                              // still being handled. It must not start the handler again, nor may
                              // the request made just above, so runs stays at 1.
                              PumpMessages();
                          }};
    EXPECT_EQ(client->accDoDefaultAction(ChildId(4)), S_OK);
    EXPECT_EQ(client->accDoDefaultAction(ChildId(4)), S_OK) << "both queued before the run starts";
    PumpMessages();
    EXPECT_EQ(runs, 1);
}

// A WinEvent callback is given no pointer of the caller's, so the running test leaves the address
// of its list here. While it is null, events are dropped.
std::vector<std::pair<DWORD, LONG>>* gEvents = nullptr;

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG child, DWORD, DWORD) {
    // Only events of the client object carry the child ids used here. Those of the window itself
    // or of its other parts are left out.
    if (gEvents && object == OBJID_CLIENT) gEvents->push_back({event, child});
}

TEST_F(AccessibleWindow, AnnouncesShowingHidingAndCaptionChanges) {
    std::vector<std::pair<DWORD, LONG>> events;
    gEvents = &events;
    // The range from SHOW to NAMECHANGE also takes in HIDE and STATECHANGE. Events from outside
    // this process are shut out.
    HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_NAMECHANGE, nullptr, RecordEvent,
                        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_TRUE(hook);
    form->Label1->SetVisible(false);
    form->Label2->SetCaption("anders");
    form->Label1->SetVisible(true);
    form->BJA->SetEnabled(false);
    // Events hooked out of context reach the callback only while this thread fetches messages, so
    // the pumping has to come before the unhooking.
    PumpMessages();
    UnhookWinEvent(hook);
    gEvents = nullptr;
    // The order is that of the four calls above: Label1 is child 2, Label2 child 3, BJA child 4.
    // Disabling a button counts as a change of state.
    EXPECT_EQ(events, (std::vector<std::pair<DWORD, LONG>>{{EVENT_OBJECT_HIDE, 2},
                                                           {EVENT_OBJECT_NAMECHANGE, 3},
                                                           {EVENT_OBJECT_SHOW, 2},
                                                           {EVENT_OBJECT_STATECHANGE, 4}}));
}

TEST_F(AccessibleWindow, ObjectOutlivingItsWindowAnswersWithAnError) {
    // Destroys the window while the test still holds its reference. The object lives on and must
    // answer with an error rather than reach for controls that are gone.
    form.reset();
    long count = -1;
    EXPECT_EQ(client->get_accChildCount(&count), RPC_E_DISCONNECTED);
    BSTR name = nullptr;
    EXPECT_EQ(client->get_accName(ChildId(4), &name), RPC_E_DISCONNECTED);
    EXPECT_EQ(client->accDoDefaultAction(ChildId(5)), RPC_E_DISCONNECTED);
}

} // namespace
