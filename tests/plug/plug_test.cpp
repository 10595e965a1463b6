#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "plug/i_plug.h"
#include "plug/plug_auto_ptr.h"
#include "plug/plug_module.h"
#include "plug/plug_registry.h"

namespace {

// Counts what happens to the test modules so that each case can check it.
struct Counters {
  int created = 0;
  int destroyed = 0;
  int lastFactory = 0;
};
Counters counters;

class TestModule : public PlugModule<I_Plug> {
 public:
  explicit TestModule(bool init) : init_(init) { ++counters.created; }
  ~TestModule() override { ++counters.destroyed; }
  bool InitInstance() override { return init_; }

 private:
  bool init_;
};

I_Plug* FactoryOne() {
  counters.lastFactory = 1;
  return new TestModule(true);
}
I_Plug* FactoryTwo() {
  counters.lastFactory = 2;
  return new TestModule(true);
}
I_Plug* FactoryThree() {
  counters.lastFactory = 3;
  return new TestModule(true);
}
I_Plug* FailingInit() { return new TestModule(false); }
I_Plug* Throwing() { throw std::runtime_error("factory failed"); }

struct Registration {
  const char* name;
  PlugFactory factory;
};

class PlugRegistry : public ::testing::Test {
 protected:
  void SetUp() override { counters = {}; }
  void TearDown() override {
    regs_.clear();
    EXPECT_EQ(OpenModuleRegistry(kPlugRegistrySuffix), nullptr) << "the registry outlived its entries";
  }
  void Register(const std::vector<Registration>& list) {
    for (const Registration& r : list) regs_.push_back(std::make_unique<Plug::AutoReg>(r.name, r.factory));
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    Plug::PlugModuleManage* table = OpenModuleRegistry(kPlugRegistrySuffix);
    for (int i = 0; table && i < table->count; ++i) names.push_back(table->entries[i].name);
    return names;
  }
  std::vector<std::unique_ptr<Plug::AutoReg>> regs_;
};

TEST_F(PlugRegistry, RegistryNameIsProcessIdAndSuffix) {
  char name[kPlugNameSize];
  ASSERT_TRUE(BuildRegistryName(name, kPlugRegistrySuffix));
  EXPECT_EQ(std::string(name), std::to_string(getpid()) + "Plug3.0");
}

TEST_F(PlugRegistry, LookupAndRemovalCases) {
  struct Case {
    const char* name;
    std::vector<Registration> registrations;
    std::vector<const char*> unregister;  // through UnregisterModule, by name
    const char* lookup;
    int expectedFactory;  // 0: not found
    std::vector<std::string> remaining;
  };
  const std::vector<Case> cases = {
      {"first registration wins", {{"A", FactoryOne}, {"A", FactoryTwo}}, {}, "A", 1, {"A", "A"}},
      {"duplicate removal uncovers the second", {{"A", FactoryOne}, {"A", FactoryTwo}}, {"A"}, "A", 2, {"A"}},
      {"last of three removed",
       {{"A", FactoryOne}, {"B", FactoryTwo}, {"C", FactoryThree}},
       {"C"},
       "B",
       2,
       {"A", "B"}},
      {"first of three removed",
       {{"A", FactoryOne}, {"B", FactoryTwo}, {"C", FactoryThree}},
       {"A"},
       "C",
       3,
       {"B", "C"}},
      {"lookup is case-sensitive",
       {{"RingtoneOption", FactoryOne}},
       {},
       "ringtoneoption",
       0,
       {"RingtoneOption"}},
      {"unknown name", {{"A", FactoryOne}}, {"Z"}, "Z", 0, {"A"}},
      {"name of 32 characters refused",
       {{"0123456789012345678901234567890X", FactoryOne}},
       {},
       "0123456789012345678901234567890X",
       0,
       {}},
      {"name of 31 characters taken",
       {{"0123456789012345678901234567890", FactoryOne}},
       {},
       "0123456789012345678901234567890",
       1,
       {"0123456789012345678901234567890"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    counters = {};
    Register(c.registrations);
    Plug::PlugModuleManage* table = OpenModuleRegistry(kPlugRegistrySuffix);
    for (const char* name : c.unregister) UnregisterModule(table, name);
    EXPECT_EQ(Names(), c.remaining);
    I_Plug* plug = CreatePlugByName(c.lookup);
    EXPECT_EQ(plug != nullptr, c.expectedFactory != 0);
    EXPECT_EQ(counters.lastFactory, c.expectedFactory);
    if (plug) plug->Release();
    EXPECT_EQ(counters.created, counters.destroyed);
    regs_.clear();
    EXPECT_EQ(OpenModuleRegistry(kPlugRegistrySuffix), nullptr);
  }
}

TEST_F(PlugRegistry, FailingInitInstanceIsReleasedExactlyOnce) {
  Register({{"Bad", FailingInit}});
  EXPECT_EQ(CreatePlugByName("Bad"), nullptr);
  EXPECT_EQ(counters.created, 1);
  EXPECT_EQ(counters.destroyed, 1);
}

TEST_F(PlugRegistry, ThrowingFactoryGivesNull) {
  Register({{"Throws", Throwing}});
  EXPECT_EQ(CreatePlugByName("Throws"), nullptr);
}

TEST_F(PlugRegistry, NoRegistryGivesNull) {
  EXPECT_EQ(OpenModuleRegistry(kPlugRegistrySuffix), nullptr);
  EXPECT_EQ(CreatePlugByName("MediaCourier"), nullptr);
}

TEST_F(PlugRegistry, TableRefusesThe257thEntry) {
  std::vector<std::string> names;
  for (int i = 0; i < kPlugMaxEntries + 1; ++i) names.push_back("M" + std::to_string(i));
  for (const std::string& name : names)
    regs_.push_back(std::make_unique<Plug::AutoReg>(name.c_str(), FactoryOne));
  EXPECT_EQ(Names().size(), static_cast<std::size_t>(kPlugMaxEntries));
  EXPECT_FALSE(regs_.back()->registered());
  EXPECT_EQ(CreatePlugByName("M256"), nullptr);
  Plug::PlugModuleManage* table = OpenModuleRegistry(kPlugRegistrySuffix);
  EXPECT_FALSE(AddModuleEntry(table, "Extra", FactoryOne));
  EXPECT_EQ(table->count, kPlugMaxEntries);
}

TEST_F(PlugRegistry, EachLibraryRemovesOnlyItsOwnEntryWhateverTheOrder) {
  // The creator leaves first: the others keep a valid table, and a duplicate name of another
  // library is not taken away.
  Register({{"A", FactoryOne}, {"A", FactoryTwo}, {"B", FactoryThree}});
  regs_[0].reset();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  I_Plug* plug = CreatePlugByName("A");
  ASSERT_NE(plug, nullptr);
  EXPECT_EQ(counters.lastFactory, 2);
  plug->Release();
  regs_[2].reset();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
  regs_[1].reset();
}

class CountedModule : public PlugModule<I_Plug> {
 public:
  ~CountedModule() override { ++counters.destroyed; }
};

TEST(PlugPtrTest, HoldsAndReleasesReferences) {
  counters = {};
  auto* module = new CountedModule;  // one reference, ours
  {
    PlugPtr<I_Plug> holder;
    EXPECT_FALSE(holder);
    holder = module;  // holder adds its own
    EXPECT_TRUE(holder);
    holder = module;  // same module: unchanged
    EXPECT_EQ(module->AddRef(), 3);
    module->Release();
  }
  EXPECT_EQ(counters.destroyed, 0);
  EXPECT_EQ(module->AddRef(), 2);
  module->Release();
  {
    PlugPtr<I_Plug> holder;
    *holder.Fill() = module;  // takes over our reference
    holder = nullptr;
    EXPECT_FALSE(holder);
    EXPECT_EQ(counters.destroyed, 1);
  }
}

TEST(PlugPtrTest, CreateFillsFromTheRegistry) {
  counters = {};
  {
    Plug::AutoReg reg("Counted", FactoryOne);
    PlugPtr<I_Plug> holder;
    EXPECT_TRUE(holder.Create("Counted"));
    PlugPtr<I_Plug> missing;
    EXPECT_FALSE(missing.Create("Missing"));
  }
  EXPECT_EQ(counters.created, 1);
  EXPECT_EQ(counters.destroyed, 1);
}

TEST(PlugPtrDeathTest, ChecksNameTheirCondition) {
  EXPECT_DEATH(
      {
        PlugPtr<I_Plug> holder;
        holder->AddRef();
      },
      "p!=NULL");
  EXPECT_DEATH(
      {
        PlugPtr<I_Plug> holder;
        *holder.Fill() = new CountedModule;
        holder.Fill();
      },
      "p==NULL");
}

}  // namespace
