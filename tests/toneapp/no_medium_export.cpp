// A handsetlink that lacks GetIPhoneMedium: the module must refuse it.
extern "C" void Initialize_IPhoneBase() {}
extern "C" void Uninitialize_IPhoneBase() {}
