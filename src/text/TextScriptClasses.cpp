// The script interfaces of the text objects: members in registration order with their documentation, all
// in the default section, each class with CScriptableClass as its script base.

#include "text/TextScriptClasses.h"

#include "ossel/InterfaceDefinition.h"
#include "ossel/RegisterClasses.h"
#include "ossel/SetterProperty.h"
#include "text/Dialogue.h"
#include "text/StringWrap.h"

using namespace ossel;

// Each DefineScriptInterface fills a local definition object one member at a time and then writes
// the documentation XML from it. It then records CScriptableClass as the script base by class
// index. The same three steps repeat for the other two classes below.
void CStringWrap::DefineScriptInterface() {
    CInterfaceDefinition<CStringWrap> def;
    def.Method("GetCopy", &CStringWrap::GetCopy, "Returns a new string with a copy of this text.");
    def.Method("Release", &CStringWrap::Release, "");
    // The documentation is written after the last member is added, so a member registered below
    // this line would be missing from it.
    def.WriteDocXml(CClassStatics<CStringWrap>::documentation);
    SetBaseClassIndex(ClassIndexOf<CStringWrap>(), ClassIndexOf<CScriptableClass>());
}

void CDialogueSentence::DefineScriptInterface() {
    CInterfaceDefinition<CDialogueSentence> def;
    def.Property("who", &CDialogueSentence::who, "Id of the speaker.");
    // Unlike the plain properties, message is given both the field and SetMessage, through a
    // CSetterProperty typed on CStringWrap, so a script write goes through the setter.
    def.AddProperty(new CSetterProperty<CDialogueSentence, CStringWrap>("message", &CDialogueSentence::message,
                                                                        &CDialogueSentence::SetMessage),
                    "Text of the sentence.");
    def.Method("IsMessageEmpty", &CDialogueSentence::IsMessageEmpty, "True when the text of the sentence is empty.");
    def.Method("GetMessageCopy", &CDialogueSentence::GetMessageCopy,
               "Returns a new string with a copy of the text of the sentence, to be handed to a GUI object.");
    def.Method("GetMessageLength", &CDialogueSentence::GetMessageLength,
               "Number of characters of the text of the sentence.");
    def.Property("sound", &CDialogueSentence::sound, "Id of the sound played with the sentence.");
    def.Property("pause", &CDialogueSentence::pause,
                 "How long the sentence stays after its sound has finished, in seconds.");
    def.WriteDocXml(CClassStatics<CDialogueSentence>::documentation);
    SetBaseClassIndex(ClassIndexOf<CDialogueSentence>(), ClassIndexOf<CScriptableClass>());
}

void CDialogue::DefineScriptInterface() {
    CInterfaceDefinition<CDialogue> def;
    def.Method("GetSentence", &CDialogue::GetSentence,
               "Returns the sentence at the position (from 0); it stays owned by the dialogue.");
    // AddParamDoc sits directly after the GetSentence registration, whose parameter i it
    // describes.
    def.AddParamDoc("i", "Position of the sentence.");
    def.Method("GetSentencesCount", &CDialogue::GetSentencesCount, "Number of sentences.");
    // This Release is documented as deleting the sentences too, while the Release of CStringWrap
    // above is registered with an empty text.
    def.Method("Release", &CDialogue::Release, "Deletes the dialogue and its sentences.");
    def.WriteDocXml(CClassStatics<CDialogue>::documentation);
    SetBaseClassIndex(ClassIndexOf<CDialogue>(), ClassIndexOf<CScriptableClass>());
}

// The three classes are handed over in this order, each under the name the scripts use for it.
void ProvideTextScriptClasses() {
    ProvideScriptClass<CStringWrap>("CStringWrap");
    ProvideScriptClass<CDialogueSentence>("CDialogueSentence");
    ProvideScriptClass<CDialogue>("CDialogue");
}
