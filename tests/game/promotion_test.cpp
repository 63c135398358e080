// The promotion downloader against the loopback promotion server, and the two
// configuration readers on their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "engine/files/file_system.h"
#include "engine/net/http_client.h"
#include "engine/net/transfer_loop.h"
#include "engine/render/texture.h"
#include "game/support/promo_server.h"
#include "promo/PromoConfig.h"
#include "promo/Promotion.h"
#include "shell/Splash.h"

using namespace loom;

// --- reading the configurations ------------------------------------------------

struct ExitCase {
    // Printed when the expectation fails. The row is otherwise known only by its index in the
    // suite, so keep the texts distinct.
    const char* what;
    std::string text;
    bool usable;
};

// Needs no game set-up, because the reader under test is a free function from text to an optional
// result. The class exists to tie the parameter type to the suite name.
class ExitConfigText : public ::testing::TestWithParam<ExitCase> {};

// Checks acceptance alone; what an accepted text yields is checked in
// ExitConfigGivesTheIdsInTileOrderAndTheImage.
TEST_P(ExitConfigText, IsUsableOnlyWhenWhole) {
    auto config = promo::parseExitConfig(GetParam().text);
    EXPECT_EQ(config.has_value(), GetParam().usable) << GetParam().what;
}

// The size and cut-off rows are built from this text. It is 86 bytes long, so the "cut short" row
// keeps 43 of them and stops after the "com.a." of the fourth id, with neither the ids closed nor
// an image begun.
const std::string kExitOk = "<ids>com.a.One,com.a.Two,com.a.Three,com.a.Four</ids><img>http://x.test/exit.png</img>";

// The size bound is inclusive: padding by kMaxConfigBytes minus the text's own length lands
// exactly on it and passes, and one more space is refused although the fields are still good.
// White space around ids and address does no harm, while exactly four non-empty ids must come
// before the image. The NUL row is joined from pieces because a std::string made from one literal
// would end at the NUL and test a shorter text.
INSTANTIATE_TEST_SUITE_P(
    PromoConfig, ExitConfigText,
    ::testing::Values(
        ExitCase{"well formed", kExitOk, true},
        ExitCase{"spaced over lines", "<ids> a ,b,\nc , d\n</ids>\n<img> https://x.test/e.png </img>\n", true},
        ExitCase{"just at the size bound", kExitOk + std::string(promo::kMaxConfigBytes - kExitOk.size(), ' '), true},
        ExitCase{"one byte past the size bound", kExitOk + std::string(promo::kMaxConfigBytes - kExitOk.size() + 1, ' '),
                 false},
        ExitCase{"empty", "", false},
        ExitCase{"no ids", "<img>http://x.test/e.png</img>", false},
        ExitCase{"ids never closed", "<ids>a,b,c,d<img>http://x.test/e.png</img>", false},
        ExitCase{"three ids", "<ids>a,b,c</ids><img>http://x.test/e.png</img>", false},
        ExitCase{"five ids", "<ids>a,b,c,d,e</ids><img>http://x.test/e.png</img>", false},
        ExitCase{"an empty id", "<ids>a,,c,d</ids><img>http://x.test/e.png</img>", false},
        ExitCase{"no image", "<ids>a,b,c,d</ids>", false},
        ExitCase{"image before the ids", "<img>http://x.test/e.png</img><ids>a,b,c,d</ids>", false},
        ExitCase{"image never closed", "<ids>a,b,c,d</ids><img>http://x.test/e.png", false},
        ExitCase{"empty image address", "<ids>a,b,c,d</ids><img> </img>", false},
        ExitCase{"image not on the web", "<ids>a,b,c,d</ids><img>file:///etc/passwd</img>", false},
        ExitCase{"a NUL inside", std::string("<ids>a,b") + '\0' + ",c,d</ids><img>http://x.test/e.png</img>", false},
        ExitCase{"cut short", kExitOk.substr(0, kExitOk.size() / 2), false}));

// The ids fill the exit dialog's tiles by index, so their order matters as much as their values.
// The stray spaces and the line break before the fourth id must not survive into the result.
TEST(PromoConfig, ExitConfigGivesTheIdsInTileOrderAndTheImage) {
    auto config = promo::parseExitConfig("<ids> com.a.One ,com.a.Two,com.a.Three,\ncom.a.Four</ids><img>http://x.test/e.png</img>");
    ASSERT_TRUE(config);
    std::array<std::string, 4> ids{"com.a.One", "com.a.Two", "com.a.Three", "com.a.Four"};
    EXPECT_EQ(config->ids, ids);
    EXPECT_EQ(config->imageUrl, "http://x.test/e.png");
}

struct StartCase {
    const char* what;
    std::string text;
    bool usable;
};

// A parameterised fixture carries one parameter type, so the StartCase rows cannot share
// ExitConfigText.
class StartConfigText : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartConfigText, IsUsableOnlyWhenWhole) {
    auto config = promo::parseStartConfig(GetParam().text);
    EXPECT_EQ(config.has_value(), GetParam().usable) << GetParam().what;
}

// Five fields are the minimum and the three after them are optional. An address may be empty, but
// a number may not. The query row has a second '=' inside its field, which must not spoil it.
// 99999999999 is above the largest 32-bit int, 2147483647, and has to be refused instead of
// wrapping or being clamped. The oversized row is 21 good bytes plus kMaxConfigBytes spaces, so it
// is over the bound by 21.
INSTANTIATE_TEST_SUITE_P(
    PromoConfig, StartConfigText,
    ::testing::Values(StartCase{"the five fields", "p=on|n=off|u=3|l=2|s=1", true},
                      StartCase{"every field", "p=on|n=on|u=1|l=5|s=1|a=http://x.test/a.png|b=https://x.test/b.png|id=c.d",
                                true},
                      StartCase{"an address with a query", "p=on|n=on|u=1|l=5|s=1|a=http://x.test/a.png?k=v", true},
                      StartCase{"empty addresses", "p=on|n=on|u=1|l=5|s=1|a=|b=|id=", true},
                      StartCase{"a negative number", "p=on|n=on|u=-1|l=5|s=1", true},
                      StartCase{"four fields", "p=on|n=on|u=1|l=5", false},
                      StartCase{"a field without a value", "p=on|n=on|u=1|l5|s=1", false},
                      StartCase{"a trailing separator", "p=on|n=on|u=1|l=5|s=1|", false},
                      StartCase{"a word for a number", "p=on|n=on|u=three|l=5|s=1", false},
                      StartCase{"a number too long for an int", "p=on|n=on|u=1|l=99999999999|s=1", false},
                      StartCase{"an empty number", "p=on|n=on|u=|l=5|s=1", false},
                      StartCase{"an address off the web", "p=on|n=on|u=1|l=5|s=1|a=file:///etc/passwd", false},
                      StartCase{"a control byte", "p=on|n=on|u=1|l=5|s=1\x01", false},
                      StartCase{"empty", "", false},
                      StartCase{"oversized", "p=on|n=on|u=1|l=5|s=1" + std::string(promo::kMaxConfigBytes, ' '),
                                false}));

// The field names here differ from the short ones in the rows above, and both are accepted: a
// value is known by its place between the separators. Moving a field therefore changes its meaning
// even if its name moves with it.
TEST(PromoConfig, StartConfigReadsItsValuesByPosition) {
    auto config = promo::parseStartConfig(
        "promo=on|fresh=off|useCase=3|load=12|show=0|ad=http://x.test/a.png|new=|adId=com.lumenkite.PetSalon\n");
    // Stops the test on a refused text, since the lines below dereference the optional.
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->promotionOn);
    EXPECT_FALSE(config->newAppsOn);
    EXPECT_EQ(config->useCase, 3);
    EXPECT_EQ(config->load, 12);
    EXPECT_EQ(config->show, 0);
    EXPECT_EQ(config->adImageUrl, "http://x.test/a.png");
    // "new=" holds its place with nothing after the sign, which gives an empty address and leaves
    // the id after it in the right position.
    EXPECT_EQ(config->thumbImageUrl, "");
    // The text ends in a line break, which must not become part of the id.
    EXPECT_EQ(config->promotedId, "com.lumenkite.PetSalon");
    // Only "on" switches on.
    EXPECT_FALSE(promo::parseStartConfig("p=ON|n=yes|u=1|l=1|s=1")->promotionOn);
}

// The id goes into the query of a market link, where '&' or '=' would add a parameter and a space
// or line break would spoil the address. A bad id gives an empty link, not a cleaned-up one, so
// the caller has one value to test for.
TEST(PromoConfig, OnlyApplicationIdsMakeAStoreLink) {
    EXPECT_EQ(promo::storeLink("com.lumenkite.Pet_Salon2"), "market://details?id=com.lumenkite.Pet_Salon2");
    for (const char* bad : {"", "com.x y", "com.x&id=evil", "../x", "x/y", "a:b", "com.x\n", "id?x"}) {
        EXPECT_EQ(promo::storeLink(bad), "") << bad;
    }
    EXPECT_FALSE(promo::looksLikeAppId(std::string(256, 'a')));
}

// The empty result is what stops a request when no server is set. The second case has a base
// ending in a slash and expects a single slash at the join.
TEST(PromoConfig, NoServerAddressMeansNoRequest) {
    EXPECT_EQ(promo::promoAddress("", promo::kExitConfigPath), "");
    EXPECT_EQ(promo::promoAddress("http://h.test/", promo::kExitConfigPath),
              "http://h.test/lumenkite_extra/universal/back_exit.xml");
}

// --- the downloader ------------------------------------------------------------

class Promotions : public loom::testing::PromoGameTest {
protected:
    std::string writable(const char* name) { return FileSystem::instance().writablePath(name); }

    // Whatever the writable directory holds beside the settings.
    std::vector<std::string> downloadedFiles() {
        // Matching on the start of the name also leaves out side files that SQLite may put next to
        // its database, such as one ending in -journal.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratchDir())) {
            std::string name = entry.path().filename();
            if (name.rfind("settings.sqlite", 0) != 0) names.push_back(name);
        }
        // A directory iterator promises no order, so the names are sorted before a test compares
        // them with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // A fatal assertion returns only from this helper. After a wait that failed, the calling test
    // still runs its remaining checks, and their failures follow from this one.
    void settle() { ASSERT_TRUE(pumpUntil([] { return !Promotion::instance()->busy(); })); }
};

// A single settle() has to cover the whole chain, because the image addresses are known only once
// the configurations have arrived. This relies on busy() staying true between the last
// configuration and the first image; a gap there would let the checks run too early.
TEST_F(Promotions, TheHappyPathStoresBothConfigurationsAndTheThreeImages) {
    useServer();
    splashReset();
    Promotion::instance()->callForLinks();
    settle();

    // The setting keeps the answer as text. rfind with position 0 looks at the start alone, so 0u
    // means that it begins with this prefix.
    EXPECT_EQ(settings::rulesExitMetaResponce.get().rfind("<ids>com.lumenkite.PetSalon,", 0), 0u);
    EXPECT_EQ(settings::rulesMetaResponce.get().rfind("adSwitch=on|newSwitch=on|useCase=3", 0), 0u);
    EXPECT_EQ(settings::exitImagePath.get(), writable("exitImage.png"));
    EXPECT_EQ(settings::adImagePath.get(), writable("adImage.png"));
    EXPECT_EQ(settings::newImagePath.get(), writable("newImage.png"));
    EXPECT_TRUE(settings::downloadExitImageComplete.get());
    // Set on arrival and cleared again: only the exit flag stays up.
    EXPECT_FALSE(settings::downloadAdImageComplete.get());
    EXPECT_FALSE(settings::downloadThumbImageComplete.get());
    EXPECT_FALSE(settings::laodingImages.get());
    // The server's values, none of them the launch value (2, 5, 1).
    EXPECT_EQ(settings::useCase.get(), 3);
    EXPECT_EQ(settings::load.get(), 2);
    EXPECT_EQ(settings::show.get(), 4);

    // An exact list and not three existence checks, so a leftover temporary file fails the test as
    // well.
    EXPECT_EQ(downloadedFiles(), (std::vector<std::string>{"adImage.png", "exitImage.png", "newImage.png"}));
    // Decoding the stored file shows that its contents arrived whole, which its name and the flag
    // cannot. adopt() takes over the reference that fromFile() returns, so nothing here releases
    // the texture by hand.
    Ref<Texture> exitImage = Ref<Texture>::adopt(Texture::fromFile(writable("exitImage.png")));
    ASSERT_TRUE(exitImage);
    EXPECT_EQ(exitImage->width(), 400);
    EXPECT_EQ(exitImage->height(), 400);
}

// Nothing is pumped in this test, so both requests must have been handed over by the time
// callForLinks() returns, the exit configuration first.
TEST_F(Promotions, BothRequestsGoToTheFixedPathsWithTheTagAndTheFourSecondConnectTimeOut) {
    std::vector<TransferRequest> asked;
    // The observer holds a reference to the local list, while the transfer loop is a singleton
    // that outlives the test.
    TransferLoop::instance().setRequestObserver([&](const TransferRequest& r) { asked.push_back(r); });
    useServer("never");
    splashReset();
    Promotion::instance()->callForLinks();
    // Taken off before the list goes out of scope. The repeated call below is therefore counted
    // through requestedUrls() and not through the list.
    TransferLoop::instance().setRequestObserver(nullptr);
    std::string base = server()->base("never");
    EXPECT_EQ(requestedUrls(), (std::vector<std::string>{base + "/lumenkite_extra/universal/back_exit.xml",
                                                         base + "/lumenkite_extra/universal/start_universal_portrait.txt"}));
    ASSERT_EQ(asked.size(), 2u);
    for (const TransferRequest& r : asked) {
        EXPECT_EQ(r.tag, "Get Response") << r.url;
        EXPECT_EQ(r.connectTimeoutSeconds, 4) << r.url;
    }
    // Asked again while both are out: nothing goes twice.
    Promotion::instance()->callForLinks();
    EXPECT_EQ(requestedUrls().size(), 2u);
}

// Each configuration has its own gate. A finished exit image holds back the exit request, and the
// finished ad image together with the loading flag holds back the start request. The two halves
// close one gate each and look for the other request.
TEST_F(Promotions, WhatIsAlreadyDownloadedIsNotAskedForAgain) {
    useServer("never");
    splashReset();
    // Set after splashReset(), so that nothing the reset puts back can undo it.
    settings::downloadExitImageComplete.set(true);
    Promotion::instance()->callForLinks();
    ASSERT_EQ(requestedUrls().size(), 1u);
    EXPECT_NE(requestedUrls()[0].find("start_universal_portrait.txt"), std::string::npos);

    // The start request of the first half is still unanswered. Without this reset its in-flight
    // state would carry over into the second half and could hide a gate that does not work.
    Promotion::instance()->reset();
    settings::downloadExitImageComplete.set(false);
    settings::downloadAdImageComplete.set(true);
    settings::laodingImages.set(true);
    Promotion::instance()->callForLinks();
    // The list keeps the request of the first half, so one old and one new make two, and index 1
    // is the new one.
    ASSERT_EQ(requestedUrls().size(), 2u);
    EXPECT_NE(requestedUrls()[1].find("back_exit.xml"), std::string::npos);
}

// Shutting the client down must also end the downloader's own record of what is in flight. If that
// stayed set, the later call would take the two requests for still running and send nothing; as it
// is, two and two make four.
TEST_F(Promotions, RequestsTheClientAbandonedAreSentAgainLater) {
    useServer("never");
    splashReset();
    Promotion::instance()->callForLinks();
    // The splash gives up on a slow server.
    HttpClient::instance().shutdown();
    EXPECT_FALSE(Promotion::instance()->busy());
    Promotion::instance()->callForLinks();
    EXPECT_EQ(requestedUrls().size(), 4u);
}

// No frame is pumped before the checks, so the failure has to be dealt with inside callForLinks().
// The "NULL" texts are the same ones a failed download leaves, which lets readers of the settings
// treat both cases alike.
TEST_F(Promotions, WithoutAServerNothingIsSentAndTheDownloadsHaveFailed) {
    useServer("none");
    splashReset();
    Promotion::instance()->callForLinks();
    EXPECT_TRUE(trace.of("http").empty());
    EXPECT_FALSE(settings::laodingImages.get());
    EXPECT_EQ(settings::rulesExitMetaResponce.get(), "NULL");
    EXPECT_EQ(settings::rulesMetaResponce.get(), "NULL");
    EXPECT_FALSE(Promotion::instance()->busy());
}

// The server stays silent, so no configuration can start an image download and the count stays at
// the two configuration requests.
TEST_F(Promotions, TheSplashStartsTheDownloads) {
    useServer("never");
    runFirst(Splash::createScene());
    EXPECT_EQ(requestedUrls().size(), 2u);
}

// The game fixture already derives from the test base class. WithParamInterface adds just the
// parameter; TestWithParam would bring in that base a second time.
class BadPromotionServer : public loom::testing::PromoGameTest,
                           public ::testing::WithParamInterface<const char*> {};

// A row may fail at the configurations or later at the images, and the end state must be the same.
// In the image rows the configuration texts have been stored by then, so the failure has to take
// them back to "NULL".
TEST_P(BadPromotionServer, LeavesNullValuesNoFlagsAndNoFiles) {
    useServer(GetParam());
    splashReset();
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(pumpUntil([] { return !Promotion::instance()->busy(); }));

    // The braced list must deduce to one type, so the text settings can share the loop while the
    // flags are checked one by one below.
    for (auto key : {settings::rulesMetaResponce, settings::rulesExitMetaResponce, settings::exitImagePath,
                     settings::adImagePath, settings::newImagePath}) {
        EXPECT_EQ(key.get(), "NULL") << key.name;
    }
    EXPECT_FALSE(settings::downloadExitImageComplete.get());
    EXPECT_FALSE(settings::downloadAdImageComplete.get());
    EXPECT_FALSE(settings::downloadThumbImageComplete.get());
    EXPECT_FALSE(settings::laodingImages.get());
    // No image under its final name, and no temporary left behind.
    for (const auto& entry : std::filesystem::directory_iterator(scratchDir())) {
        EXPECT_EQ(entry.path().filename().string().rfind("settings.sqlite", 0), 0u) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Promotions, BadPromotionServer,
                         ::testing::Values("404", "500", "never", "garbage", "truncated", "oversized", "img-404",
                                           "img-garbage", "img-truncated"));

// Calls the image download directly, because the configuration readers would refuse such an
// address before it got this far. Both refusals must come at once, without pumping.
TEST_F(Promotions, ImageDownloadsTakeOnlyWebAddressesAndPlainFileNames) {
    splashReset();
    // Any text other than "NULL" will do; it makes the change by the refused download visible.
    settings::rulesExitMetaResponce.set("kept until a download fails");
    Promotion::instance()->downloadImageFromUrl({"file:///etc/passwd"}, {"exitImage.png"}, "exitLoader");
    // A refused address is a failed download.
    EXPECT_EQ(settings::rulesExitMetaResponce.get(), "NULL");

    std::string image = server()->base() + "/images/exitImage.png";
    // The address is good this time, so the file name alone must cause the refusal. busy() being
    // false straight away shows that no batch was started for it.
    Promotion::instance()->downloadImageFromUrl({image}, {"../escaped.png"}, "promotionLoader");
    EXPECT_FALSE(Promotion::instance()->busy());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(scratchDir()).parent_path() / "escaped.png"));
}

// One image fails and the others arrive: the failure drops only what its own batch was
// for, by loader id, never by the order the failures come in.
struct SingleFailure {
    const char* variant;
    bool exitKept;   // "rulesExitMetaResponce" and "downloadExitImageComplete"
    bool startKept;  // "rulesMetaResponce"
    // The one file that must not exist. The test expects the other two images to be there.
    const char* missing;
};

class OneFailingBatch : public loom::testing::PromoGameTest,
                        public ::testing::WithParamInterface<SingleFailure> {};

// In the img-404-adImage row the start text goes back to "NULL", while the exit text and its flag
// stay and exitImage.png and newImage.png are on disk. A failed newImage.png costs neither text.
// The ad and thumb flags are down in each row, since a successful download clears them again too.
TEST_P(OneFailingBatch, ClearsTheKeysOfItsOwnLoaderOnly) {
    const SingleFailure& c = GetParam();
    useServer(c.variant);
    splashReset();
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(pumpUntil([] { return !Promotion::instance()->busy(); }));

    EXPECT_EQ(settings::downloadExitImageComplete.get(), c.exitKept);
    EXPECT_EQ(settings::rulesExitMetaResponce.get() != "NULL", c.exitKept);
    EXPECT_EQ(settings::rulesMetaResponce.get() != "NULL", c.startKept);
    EXPECT_FALSE(settings::downloadAdImageComplete.get());
    EXPECT_FALSE(settings::downloadThumbImageComplete.get());
    EXPECT_FALSE(settings::laodingImages.get());
    EXPECT_FALSE(std::filesystem::exists(FileSystem::instance().writablePath(c.missing)));
    for (const char* name : {"exitImage.png", "adImage.png", "newImage.png"}) {
        if (std::string(name) != c.missing) {
            EXPECT_TRUE(std::filesystem::exists(FileSystem::instance().writablePath(name))) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Promotions, OneFailingBatch,
                         ::testing::Values(SingleFailure{"img-404-exitImage", false, true, "exitImage.png"},
                                           SingleFailure{"img-404-adImage", true, false, "adImage.png"},
                                           SingleFailure{"img-garbage-adImage", true, false, "adImage.png"},
                                           SingleFailure{"img-404-newImage", true, true, "newImage.png"}),
                         [](const ::testing::TestParamInfo<SingleFailure>& p) {
                             // Test names may hold only letters, digits and underscores, so
                             // img-404-adImage becomes img_404_adImage. Two variants must not
                             // differ in a dash against an underscore alone, or their names would
                             // collide.
                             std::string name = p.param.variant;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The second call repeats the first exactly and must add no request. The third uses the same
// address under another loader id and does go out, so the id decides and not the address.
TEST_F(Promotions, ABatchStillRunningIsNotStartedAgain) {
    useServer("img-never");
    splashReset();
    std::string image = server()->base("img-never") + "/images/exitImage.png";
    Promotion::instance()->downloadImageFromUrl({image}, {"exitImage.png"}, "exitLoader");
    Promotion::instance()->downloadImageFromUrl({image}, {"exitImage.png"}, "exitLoader");
    EXPECT_EQ(requestedUrls("exitLoader").size(), 1u);
    // Another loader id is a batch of its own.
    Promotion::instance()->downloadImageFromUrl({image}, {"adImage.png"}, "promotionLoader");
    EXPECT_EQ(requestedUrls("promotionLoader").size(), 1u);
}

// --- the size bound of a downloaded image --------------------------------------------

struct ImageSize {
    const char* variant;
    bool kept;
    // Compared only when a refusal was logged, so the kept rows leave it empty.
    const char* says;  // in the refusal's log line
};

class DownloadedImageSize : public loom::testing::PromoGameTest,
                            public ::testing::WithParamInterface<ImageSize> {};

// The flag, the file and the stored path must agree: a refused image leaves none of the three, a
// kept one has them all. Counting the log lines also catches an image refused twice or dropped
// without a word.
TEST_P(DownloadedImageSize, IsCheckedFromTheHeaderBeforeAnyDecoding) {
    const ImageSize& c = GetParam();
    useServer(c.variant);
    splashReset();
    Promotion::instance()->callForLinks();
    ASSERT_TRUE(pumpUntil([] { return !Promotion::instance()->busy(); }));

    std::string path = FileSystem::instance().writablePath("exitImage.png");
    EXPECT_EQ(settings::downloadExitImageComplete.get(), c.kept);
    EXPECT_EQ(std::filesystem::exists(path), c.kept);
    EXPECT_EQ(settings::exitImagePath.get() == path, c.kept);
    size_t refusals = 0;
    for (const std::string& line : trace.of("log")) {
        if (line.find("exitLoader failed") == std::string::npos) continue;
        ++refusals;
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
    }
    EXPECT_EQ(refusals, c.kept ? 0u : 1u);
    // The other images are not blamed for it.
    EXPECT_TRUE(std::filesystem::exists(FileSystem::instance().writablePath("adImage.png")));
}

// The bound is 2048 on each side and inclusive. One pixel more in width or in height is refused by
// itself, which shows that both sides are checked. At four bytes a pixel, 20000 x 20000 would take
// 1.6 billion bytes once decoded, so the size has to be judged before that memory is asked for.
INSTANTIATE_TEST_SUITE_P(
    Promotions, DownloadedImageSize,
    ::testing::Values(ImageSize{"size-400x400", true, ""}, ImageSize{"size-2048x2048", true, ""},
                      ImageSize{"size-2049x2048", false, "2049 x 2048 pixels is above 2048 x 2048"},
                      ImageSize{"size-2048x2049", false, "2048 x 2049 pixels is above 2048 x 2048"},
                      ImageSize{"size-lie", false, "20000 x 20000 pixels is above 2048 x 2048"}),
    [](const ::testing::TestParamInfo<ImageSize>& p) {
        std::string name = p.param.variant;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(Promotions, AnImageReplacedOnDiskIsCheckedAgainBeforeItIsShown) {
    downloadEverything();
    std::string path = settings::exitImagePath.get();
    ASSERT_NE(Promotion::downloadedImage(path), nullptr);
    // The check above has just loaded this path. With the cache still filled, the second call
    // could be answered from memory and never look at the replaced file.
    TextureCache::instance().removeAll();
    // Someone swaps in a file that declares a huge image.
    static const unsigned char kHuge[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H',
                                          'D',  'R', 0,   0,   0x4E, 0x20, 0,    0,    0x4E, 0x20, 8, 6, 0, 0,
                                          0,    0xE3, 0x70, 0x46, 0x39};
    // Opening with "wb" empties the old file first, so nothing of the good image remains behind
    // the new bytes.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kHuge, 1, sizeof kHuge, f);
    // Closed before the check because stdio buffers what is written; until then the file on disk
    // could still be empty.
    std::fclose(f);
    EXPECT_EQ(Promotion::downloadedImage(path), nullptr);
}
