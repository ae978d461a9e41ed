// The disclosure texts of the five languages and how captions are filled from them.

#include "disclosure/templates_i18n/templates.hpp"

#include <array>

namespace kestrin {

namespace {

using namespace std::string_view_literals;

// ---- English ----------------------------------------------------------------------------

constexpr std::array<std::string_view, 1> kEnPlaceholders{"thing"sv};
// Each noun list runs parallel to the language's placeholder list: index 0 here replaces
// "{thing}". The English nouns are bare because the sentences supply the article, so for an image
// "This {thing} was made" becomes "This image was made", and in the podcast caption "the {thing}
// in this episode" becomes "the image in this episode".
constexpr std::array<std::string_view, 1> kEnImage{"image"sv};
constexpr std::array<std::string_view, 1> kEnAudio{"audio"sv};
constexpr std::array<std::string_view, 1> kEnVideo{"video"sv};

// This text fills both the Instagram and the generic slot of the record below, so an edit here
// changes two captions. "{ref}" is not in the noun placeholder list and therefore survives the
// filling in this file.
constexpr std::string_view kEnAiInstagram = "AI-generated. This {thing} was made with AI tools. Record: {ref}";
constexpr std::string_view kEnPartialInstagram =
    "AI-modified. Parts of this {thing} were made or changed with AI tools. Record: {ref}";
// One wording serves all four platforms. It is written in the first person because the caption
// speaks for the person who publishes the file, unlike the notes and explanations, which address
// that person as "you".
constexpr std::string_view kEnUnconfirmed =
    "I could not confirm how this {thing} was made. It may have been made or changed with AI tools. Record: {ref}";

// Designated initializers must follow the declaration order of DisclosureTemplates, and a member
// left out would silently become an empty view, so a new text needs an entry in every language
// record. The two note templates are empty on purpose here, while the other four records carry
// sentences with "{label}". "{thing}" also occurs in explanation_unconfirmed, which has no noun
// placeholder in the other languages.
constexpr DisclosureTemplates kEnglish{
    .code = "en",
    .authentic_note_declared =
        "You declared that this content is not AI-generated. On that basis the Article 50 disclosure duty is "
        "generally not triggered. The AI check is only a hint and cannot confirm that a file is authentic. You can "
        "add a provenance stamp to record your declaration.",
    .authentic_note_model =
        "The AI check found no clear signs of AI. This is a hint, not proof. Whether a disclosure is needed depends "
        "on how the file was made, which you know.",
    .note_template = "",
    .note_template_failed = "",
    .word_ai = "AI-generated",
    .word_authentic = "authentic",
    .word_partial = "partially AI-generated",
    .word_inconclusive = "inconclusive",
    .noun_placeholders = kEnPlaceholders,
    .nouns_image = kEnImage,
    .nouns_audio = kEnAudio,
    .nouns_video = kEnVideo,
    .caption_ai_instagram = kEnAiInstagram,
    .caption_ai_youtube = "AI-generated: this {thing} was made with AI tools. Record of this disclosure: {ref}",
    .caption_ai_podcast = "AI-generated: the {thing} in this episode was made with AI tools. Record: {ref}",
    .caption_ai_generic = kEnAiInstagram,
    .caption_partial_instagram = kEnPartialInstagram,
    .caption_partial_youtube =
        "AI-modified: parts of this {thing} were made or changed with AI tools. Record of this disclosure: {ref}",
    .caption_partial_podcast =
        "AI-modified: parts of the {thing} in this episode were made or changed with AI tools. Record: {ref}",
    .caption_partial_generic = kEnPartialInstagram,
    .caption_unconfirmed_instagram = kEnUnconfirmed,
    .caption_unconfirmed_youtube = kEnUnconfirmed,
    .caption_unconfirmed_podcast = kEnUnconfirmed,
    .caption_unconfirmed_generic = kEnUnconfirmed,
    .explanation_ai =
        "If this {thing} looks real and shows real people, places, objects or events, EU law requires you to label "
        "it when you publish it professionally (AI Act Art. 50(4)). Otherwise a label is good practice and many "
        "platforms ask for it. Put the label where people see it at first sight: on or next to an image, at the "
        "start of a video. A line in the description alone may not be enough.",
    .explanation_ai_audio =
        "If this audio imitates a real person or could be taken for a real recording, EU law requires you to "
        "disclose it when you publish it professionally (AI Act Art. 50(4)). Say it at the start of the recording "
        "and write it where there is a screen.",
    .explanation_unconfirmed =
        "You said you do not know how this file was made. If you can, ask the person who made it. If it turns out "
        "to be a realistic AI-made {thing}, it needs a clear label.",
    .spoken_ai = "This episode contains AI-generated audio.",
    .spoken_partial = "Parts of this episode were made or changed with AI.",
};

// ---- German -----------------------------------------------------------------------------

constexpr std::array<std::string_view, 3> kDePlaceholders{"dieses"sv, "das"sv, "diesem"sv};
// German needs three forms because the sentences put the noun in different cases: "Für {dieses}",
// "Für {das}" and "In {diesem}". The positions must match kDePlaceholders, so index 2 is the
// dative form in each list. All three nouns are neuter, which lets the texts refer back to them
// with a fixed "es".
constexpr std::array<std::string_view, 3> kDeImage{"dieses Bild"sv, "das Bild"sv, "diesem Bild"sv};
constexpr std::array<std::string_view, 3> kDeAudio{"dieses Audio"sv, "das Audio"sv, "diesem Audio"sv};
constexpr std::array<std::string_view, 3> kDeVideo{"dieses Video"sv, "das Video"sv, "diesem Video"sv};

// The placeholder is named after the form it stands for, article included, so the sentence must
// not add an article of its own. For a video "Für {dieses} wurden" becomes "Für dieses Video
// wurden".
constexpr std::string_view kDeAiInstagram =
    "KI-generiert. Für {dieses} wurden KI-Werkzeuge verwendet. Eintrag: {ref}";
// "In" takes the dative here, hence "{diesem}" and not "{dieses}"; for an image it reads "In
// diesem Bild wurden Teile".
constexpr std::string_view kDePartialInstagram =
    "KI-verändert. In {diesem} wurden Teile mit KI-Werkzeugen erstellt oder verändert. Eintrag: {ref}";
constexpr std::string_view kDeUnconfirmed =
    "Ich konnte nicht klären, wie {dieses} entstanden ist. Möglicherweise wurden dafür KI-Werkzeuge verwendet. "
    "Eintrag: {ref}";

// The texts address the reader formally as "Sie". caption_partial_podcast names "Bild oder Ton"
// directly and has no noun placeholder, so it reads the same for every media kind. In the note
// templates "{label}" stands just before "ist", and the word members are phrased to read in that
// place, as in "von unbekannter Herkunft ist".
constexpr DisclosureTemplates kGerman{
    .code = "de",
    .authentic_note_declared =
        "Sie haben erklärt, dass dieser Inhalt nicht KI-generiert ist. Auf dieser Grundlage greift die "
        "Offenlegungspflicht nach Artikel 50 in der Regel nicht. Die KI-Prüfung ist nur ein Hinweis und kann nicht "
        "bestätigen, dass eine Datei authentisch ist. Sie können einen Herkunftsstempel hinzufügen, um Ihre "
        "Erklärung festzuhalten.",
    .authentic_note_model =
        "Die KI-Prüfung hat keine eindeutigen Anzeichen für KI gefunden. Das ist ein Hinweis, kein Beweis. Ob eine "
        "Kennzeichnung nötig ist, hängt davon ab, wie die Datei entstanden ist, und das wissen Sie.",
    .note_template = "Diese Offenlegung beruht auf Ihrer Erklärung, dass der Inhalt {label} ist.",
    .note_template_failed =
        "Die Modellanalyse wurde nicht abgeschlossen. Diese Offenlegung beruht auf Ihrer Erklärung, dass der Inhalt "
        "{label} ist.",
    .word_ai = "KI-generiert",
    .word_authentic = "authentisch",
    .word_partial = "teilweise mit KI erstellt oder verändert",
    .word_inconclusive = "von unbekannter Herkunft",
    .noun_placeholders = kDePlaceholders,
    .nouns_image = kDeImage,
    .nouns_audio = kDeAudio,
    .nouns_video = kDeVideo,
    .caption_ai_instagram = kDeAiInstagram,
    .caption_ai_youtube =
        "KI-generiert: Für {dieses} wurden KI-Werkzeuge verwendet. Eintrag zu dieser Kennzeichnung: {ref}",
    .caption_ai_podcast = "KI-generiert: Für {das} in dieser Folge wurden KI-Werkzeuge verwendet. Eintrag: {ref}",
    .caption_ai_generic = kDeAiInstagram,
    .caption_partial_instagram = kDePartialInstagram,
    .caption_partial_youtube =
        "KI-verändert: In {diesem} wurden Teile mit KI-Werkzeugen erstellt oder verändert. Eintrag zu dieser "
        "Kennzeichnung: {ref}",
    .caption_partial_podcast =
        "KI-verändert: Teile von Bild oder Ton dieser Folge wurden mit KI-Werkzeugen erstellt oder verändert. "
        "Eintrag: {ref}",
    .caption_partial_generic = kDePartialInstagram,
    .caption_unconfirmed_instagram = kDeUnconfirmed,
    .caption_unconfirmed_youtube = kDeUnconfirmed,
    .caption_unconfirmed_podcast = kDeUnconfirmed,
    .caption_unconfirmed_generic = kDeUnconfirmed,
    .explanation_ai =
        "Wenn {dieses} echt wirkt und reale Personen, Orte, Gegenstände oder Ereignisse zeigt, müssen Sie es nach "
        "EU-Recht kennzeichnen, wenn Sie es im beruflichen Rahmen veröffentlichen (KI-Verordnung, Art. 50 Abs. 4). "
        "Andernfalls ist eine Kennzeichnung empfehlenswert, und viele Plattformen verlangen sie. Bringen Sie die "
        "Kennzeichnung dort an, wo man sie auf den ersten Blick sieht: auf oder neben einem Bild, am Anfang eines "
        "Videos. Ein Hinweis nur in der Beschreibung reicht möglicherweise nicht aus.",
    .explanation_ai_audio =
        "Wenn dieses Audio eine reale Person nachahmt oder für eine echte Aufnahme gehalten werden könnte, müssen "
        "Sie das nach EU-Recht offenlegen, wenn Sie es im beruflichen Rahmen veröffentlichen (KI-Verordnung, "
        "Art. 50 Abs. 4). Sagen Sie es zu Beginn der Aufnahme an und blenden Sie einen Hinweis ein, wo es einen "
        "Bildschirm gibt.",
    .explanation_unconfirmed =
        "Sie haben angegeben, dass Sie nicht wissen, wie diese Datei entstanden ist. Fragen Sie nach Möglichkeit die "
        "Person, die sie erstellt hat. Falls sich herausstellt, dass es ein realistischer, mit KI erstellter Inhalt "
        "ist, braucht er eine deutliche Kennzeichnung.",
    .spoken_ai = "Diese Folge enthält KI-generierte Audioinhalte.",
    .spoken_partial = "Teile dieser Folge wurden mit KI erstellt oder verändert.",
};

// ---- French -----------------------------------------------------------------------------

constexpr std::array<std::string_view, 2> kFrPlaceholders{"ce"sv, "le"sv};
// Placeholder names are only keys: "{ce}" becomes the feminine "cette image" here. The replacement
// carries the right article and elision, so the texts around it must not depend on the gender of
// the noun.
constexpr std::array<std::string_view, 2> kFrImage{"cette image"sv, "l'image"sv};
constexpr std::array<std::string_view, 2> kFrAudio{"cet audio"sv, "l'audio"sv};
constexpr std::array<std::string_view, 2> kFrVideo{"cette vidéo"sv, "la vidéo"sv};

// The space before the colon in "Référence :" is French typography and belongs to the text.
constexpr std::string_view kFrAiInstagram =
    "Contenu généré par IA. Des outils d'IA ont servi à créer {ce}. Référence : {ref}";
// "de" may stand directly before "{ce}" because none of its three replacements contracts with it:
// "de cette image", "de cet audio", "de cette vidéo".
constexpr std::string_view kFrPartialInstagram =
    "Contenu modifié par IA. Des parties de {ce} ont été créées ou modifiées avec des outils d'IA. "
    "Référence : {ref}";
constexpr std::string_view kFrUnconfirmed =
    "Je n'ai pas pu confirmer l'origine de {ce}. Il est possible que des outils d'IA aient servi à sa création "
    "ou à sa modification. Référence : {ref}";

// The podcast caption contains "de {le}" but needs no row in kContractions: the replacements give
// "de l'image", "de l'audio" and "de la vidéo". A noun starting with the article "le" would change
// that, since French joins "de le" into "du". explanation_ai uses "{ce}" once and then says "ce
// contenu", which avoids any agreement with the noun. The reader is addressed as "vous".
constexpr DisclosureTemplates kFrench{
    .code = "fr",
    .authentic_note_declared =
        "Vous avez déclaré que ce contenu n'est pas généré par IA. Sur cette base, l'obligation de transparence de "
        "l'article 50 ne s'applique généralement pas. La détection d'IA n'est qu'un indice et ne peut pas confirmer "
        "qu'un fichier est authentique. Vous pouvez ajouter un tampon de provenance pour enregistrer votre "
        "déclaration.",
    .authentic_note_model =
        "La détection d'IA n'a trouvé aucun signe clair d'IA. C'est un indice, pas une preuve. Qu'une mention soit "
        "nécessaire ou non dépend de la manière dont le fichier a été créé, et c'est vous qui le savez.",
    .note_template = "Cette déclaration repose sur votre attestation selon laquelle le contenu est {label}.",
    .note_template_failed =
        "L'analyse par le modèle n'a pas abouti. Cette déclaration repose sur votre attestation selon laquelle le "
        "contenu est {label}.",
    .word_ai = "généré par IA",
    .word_authentic = "authentique",
    .word_partial = "en partie créé ou modifié par IA",
    .word_inconclusive = "d'origine inconnue",
    .noun_placeholders = kFrPlaceholders,
    .nouns_image = kFrImage,
    .nouns_audio = kFrAudio,
    .nouns_video = kFrVideo,
    .caption_ai_instagram = kFrAiInstagram,
    .caption_ai_youtube =
        "Contenu généré par IA : des outils d'IA ont servi à créer {ce}. Référence de cette mention : {ref}",
    .caption_ai_podcast =
        "Contenu généré par IA : des outils d'IA ont servi à créer {le} de cet épisode. Référence : {ref}",
    .caption_ai_generic = kFrAiInstagram,
    .caption_partial_instagram = kFrPartialInstagram,
    .caption_partial_youtube =
        "Contenu modifié par IA : des parties de {ce} ont été créées ou modifiées avec des outils d'IA. Référence "
        "de cette mention : {ref}",
    .caption_partial_podcast =
        "Contenu modifié par IA : des parties de {le} de cet épisode ont été créées ou modifiées avec des outils "
        "d'IA. Référence : {ref}",
    .caption_partial_generic = kFrPartialInstagram,
    .caption_unconfirmed_instagram = kFrUnconfirmed,
    .caption_unconfirmed_youtube = kFrUnconfirmed,
    .caption_unconfirmed_podcast = kFrUnconfirmed,
    .caption_unconfirmed_generic = kFrUnconfirmed,
    .explanation_ai =
        "Si {ce} a l'air authentique et montre des personnes, des lieux, des objets ou des événements réels, le "
        "droit de l'UE vous oblige à apposer une mention lorsque vous publiez ce contenu à titre professionnel "
        "(règlement européen sur l'IA, art. 50, par. 4). Dans les autres cas, une mention reste une bonne pratique "
        "et de nombreuses plateformes la demandent. Placez la mention là où on la voit au premier coup d'œil : sur "
        "une image ou à côté, au début d'une vidéo. Une simple ligne dans la description peut ne pas suffire.",
    .explanation_ai_audio =
        "Si cet audio imite une personne réelle ou peut passer pour un véritable enregistrement, le droit de l'UE "
        "vous oblige à le signaler lorsque vous le publiez à titre professionnel (règlement européen sur l'IA, "
        "art. 50, par. 4). Annoncez-le au début de l'enregistrement et indiquez-le par écrit là où il y a un écran.",
    .explanation_unconfirmed =
        "Vous avez indiqué ne pas savoir comment ce fichier a été créé. Si possible, demandez-le à la personne qui "
        "l'a créé. S'il s'avère qu'il s'agit d'un contenu réaliste créé par IA, il doit porter une mention claire.",
    .spoken_ai = "Cet épisode contient des contenus audio générés par IA.",
    .spoken_partial = "Certaines parties de cet épisode ont été créées ou modifiées par IA.",
};

// ---- Italian ----------------------------------------------------------------------------

constexpr std::array<std::string_view, 2> kItPlaceholders{"questo"sv, "il"sv};
// As in French, the value may differ in gender from the key: "{questo}" becomes "questa immagine".
// Index 0 holds the demonstrative form and index 1 the form with the definite article, matching
// kItPlaceholders.
constexpr std::array<std::string_view, 2> kItImage{"questa immagine"sv, "l'immagine"sv};
constexpr std::array<std::string_view, 2> kItAudio{"questo audio"sv, "l'audio"sv};
constexpr std::array<std::string_view, 2> kItVideo{"questo video"sv, "il video"sv};

constexpr std::string_view kItAiInstagram =
    "Contenuto generato con l'IA. Per creare {questo} sono stati usati strumenti di IA. Riferimento: {ref}";
// The participles "create o modificate" agree with "parti", not with the filled noun, so the
// sentence stays correct for the feminine "immagine" and the masculine "audio" and "video".
constexpr std::string_view kItPartialInstagram =
    "Contenuto modificato con l'IA. Alcune parti di {questo} sono state create o modificate con strumenti di "
    "IA. Riferimento: {ref}";
constexpr std::string_view kItUnconfirmed =
    "Non ho potuto confermare l'origine di {questo}. È possibile che siano stati usati strumenti di IA per la "
    "sua creazione o modifica. Riferimento: {ref}";

// In caption_partial_podcast the words "de {il}" are not finished Italian but the exact key of the
// Italian row in kContractions. Changing the spacing or writing "di {il}" there would stop the
// match, and the plain noun pass would then leave an uncontracted "di l'audio". This record
// addresses the reader informally with "tu", unlike the formal German, French and Spanish ones.
constexpr DisclosureTemplates kItalian{
    .code = "it",
    .authentic_note_declared =
        "Hai dichiarato che questo contenuto non è generato con l'IA. Su questa base, l'obbligo di trasparenza "
        "dell'articolo 50 in genere non si applica. Il controllo IA è solo un indizio e non può confermare che un "
        "file sia autentico. Puoi aggiungere un timbro di provenienza per registrare la tua dichiarazione.",
    .authentic_note_model =
        "Il controllo IA non ha trovato segni chiari di IA. È un indizio, non una prova. Se serva una dichiarazione "
        "dipende da come è stato realizzato il file, e questo lo sai tu.",
    .note_template = "Questa dichiarazione si basa sulla tua attestazione che il contenuto è {label}.",
    .note_template_failed =
        "L'analisi del modello non è stata completata. Questa dichiarazione si basa sulla tua attestazione che il "
        "contenuto è {label}.",
    .word_ai = "generato con l'IA",
    .word_authentic = "autentico",
    .word_partial = "in parte creato o modificato con l'IA",
    .word_inconclusive = "di origine sconosciuta",
    .noun_placeholders = kItPlaceholders,
    .nouns_image = kItImage,
    .nouns_audio = kItAudio,
    .nouns_video = kItVideo,
    .caption_ai_instagram = kItAiInstagram,
    .caption_ai_youtube =
        "Contenuto generato con l'IA: per creare {questo} sono stati usati strumenti di IA. Riferimento di questa "
        "dichiarazione: {ref}",
    .caption_ai_podcast =
        "Contenuto generato con l'IA: per creare {il} di questa puntata sono stati usati strumenti di IA. "
        "Riferimento: {ref}",
    .caption_ai_generic = kItAiInstagram,
    .caption_partial_instagram = kItPartialInstagram,
    .caption_partial_youtube =
        "Contenuto modificato con l'IA: alcune parti di {questo} sono state create o modificate con strumenti di "
        "IA. Riferimento di questa dichiarazione: {ref}",
    .caption_partial_podcast =
        "Contenuto modificato con l'IA: alcune parti de {il} di questa puntata sono state create o modificate con "
        "strumenti di IA. Riferimento: {ref}",
    .caption_partial_generic = kItPartialInstagram,
    .caption_unconfirmed_instagram = kItUnconfirmed,
    .caption_unconfirmed_youtube = kItUnconfirmed,
    .caption_unconfirmed_podcast = kItUnconfirmed,
    .caption_unconfirmed_generic = kItUnconfirmed,
    .explanation_ai =
        "Se {questo} sembra reale e mostra persone, luoghi, oggetti o eventi reali, il diritto dell'UE ti impone di "
        "etichettare il contenuto quando lo pubblichi a titolo professionale (regolamento UE sull'IA, art. 50, "
        "par. 4). Negli altri casi un'etichetta è buona prassi e molte piattaforme la richiedono. Metti l'etichetta "
        "dove si vede a prima vista: sopra o accanto a un'immagine, all'inizio di un video. Una riga nella sola "
        "descrizione potrebbe non bastare.",
    .explanation_ai_audio =
        "Se questo audio imita una persona reale o potrebbe essere scambiato per una registrazione autentica, il "
        "diritto dell'UE ti impone di dichiararlo quando lo pubblichi a titolo professionale (regolamento UE "
        "sull'IA, art. 50, par. 4). Dillo all'inizio della registrazione e scrivilo dove c'è uno schermo.",
    .explanation_unconfirmed =
        "Hai detto di non sapere come è stato creato questo file. Se puoi, chiedilo a chi lo ha realizzato. Se si "
        "rivela un contenuto realistico creato con l'IA, serve un'etichetta chiara.",
    .spoken_ai = "Questa puntata contiene audio generato con l'IA.",
    .spoken_partial = "Alcune parti di questa puntata sono state create o modificate con l'IA.",
};

// ---- Spanish ----------------------------------------------------------------------------

constexpr std::array<std::string_view, 2> kEsPlaceholders{"este"sv, "el"sv};
// Index 0 replaces "{este}" and index 1 replaces "{el}", each with the article that fits the noun:
// "esta imagen" and "la imagen" for an image.
constexpr std::array<std::string_view, 2> kEsImage{"esta imagen"sv, "la imagen"sv};
constexpr std::array<std::string_view, 2> kEsAudio{"este audio"sv, "el audio"sv};
constexpr std::array<std::string_view, 2> kEsVideo{"este vídeo"sv, "el vídeo"sv};

constexpr std::string_view kEsAiInstagram =
    "Contenido generado con IA. Para crear {este} se han usado herramientas de IA. Referencia: {ref}";
// "de {este}" does not match the contraction key "de {el}", and it needs no contraction: the
// result is "de esta imagen", "de este audio" or "de este vídeo".
constexpr std::string_view kEsPartialInstagram =
    "Contenido modificado con IA. Algunas partes de {este} se han creado o modificado con herramientas de IA. "
    "Referencia: {ref}";
constexpr std::string_view kEsUnconfirmed =
    "No he podido confirmar el origen de {este}. Es posible que se hayan usado herramientas de IA para su "
    "creación o modificación. Referencia: {ref}";

// Only caption_partial_podcast holds "de {el}" and goes through the contraction table. In
// caption_ai_podcast "{el}" follows "crear", so it is filled by the noun pass and gives "para
// crear el audio de este episodio". The reader is addressed as "usted".
constexpr DisclosureTemplates kSpanish{
    .code = "es",
    .authentic_note_declared =
        "Ha declarado que este contenido no está generado con IA. Por ello, en general no se aplica la obligación "
        "de transparencia del artículo 50. La comprobación de IA es solo un indicio y no puede confirmar que un "
        "archivo sea auténtico. Puede añadir un sello de procedencia para dejar constancia de su declaración.",
    .authentic_note_model =
        "La comprobación de IA no ha encontrado señales claras de IA. Es un indicio, no una prueba. Que haga falta "
        "una declaración depende de cómo se creó el archivo, y eso lo sabe usted.",
    .note_template = "Esta declaración se basa en su atestación de que el contenido es {label}.",
    .note_template_failed =
        "El análisis del modelo no se completó. Esta declaración se basa en su atestación de que el contenido es "
        "{label}.",
    .word_ai = "generado con IA",
    .word_authentic = "auténtico",
    .word_partial = "en parte creado o modificado con IA",
    .word_inconclusive = "de origen desconocido",
    .noun_placeholders = kEsPlaceholders,
    .nouns_image = kEsImage,
    .nouns_audio = kEsAudio,
    .nouns_video = kEsVideo,
    .caption_ai_instagram = kEsAiInstagram,
    .caption_ai_youtube =
        "Contenido generado con IA: para crear {este} se han usado herramientas de IA. Referencia de esta "
        "declaración: {ref}",
    .caption_ai_podcast =
        "Contenido generado con IA: para crear {el} de este episodio se han usado herramientas de IA. Referencia: "
        "{ref}",
    .caption_ai_generic = kEsAiInstagram,
    .caption_partial_instagram = kEsPartialInstagram,
    .caption_partial_youtube =
        "Contenido modificado con IA: algunas partes de {este} se han creado o modificado con herramientas de IA. "
        "Referencia de esta declaración: {ref}",
    .caption_partial_podcast =
        "Contenido modificado con IA: algunas partes de {el} de este episodio se han creado o modificado con "
        "herramientas de IA. Referencia: {ref}",
    .caption_partial_generic = kEsPartialInstagram,
    .caption_unconfirmed_instagram = kEsUnconfirmed,
    .caption_unconfirmed_youtube = kEsUnconfirmed,
    .caption_unconfirmed_podcast = kEsUnconfirmed,
    .caption_unconfirmed_generic = kEsUnconfirmed,
    .explanation_ai =
        "Si {este} parece real y muestra personas, lugares, objetos o hechos reales, la legislación de la UE le "
        "obliga a etiquetar el contenido cuando lo publique con fines profesionales (Reglamento de IA, art. 50, "
        "apdo. 4). En los demás casos, etiquetarlo es una buena práctica y muchas plataformas lo piden. Coloque la "
        "etiqueta donde se vea a primera vista: sobre una imagen o junto a ella, al principio de un vídeo. Una línea "
        "solo en la descripción puede no ser suficiente.",
    .explanation_ai_audio =
        "Si este audio imita a una persona real o podría tomarse por una grabación real, la legislación de la UE le "
        "obliga a indicarlo cuando lo publique con fines profesionales (Reglamento de IA, art. 50, apdo. 4). Dígalo "
        "al principio de la grabación y escríbalo donde haya una pantalla.",
    .explanation_unconfirmed =
        "Ha indicado que no sabe cómo se creó este archivo. Si puede, pregunte a la persona que lo creó. Si resulta "
        "ser un contenido realista creado con IA, necesita una etiqueta clara.",
    .spoken_ai = "Este episodio contiene audio generado con IA.",
    .spoken_partial = "Algunas partes de este episodio se han creado o modificado con IA.",
};

// English must stay first, because templates_for_language falls back to element 0. Copying the
// records copies only views and spans; the texts and noun lists they point to have static storage,
// so the copies stay valid for the whole run.
constexpr std::array<DisclosureTemplates, 5> kAll{kEnglish, kGerman, kFrench, kItalian, kSpanish};

// Article contractions: the text replaced and its form for image, audio and video.
struct Contraction {
    // Compared with the code of the record being filled, so a row never touches the texts of
    // another language.
    std::string_view code;
    // Preposition and placeholder together, braces included. The whole of it is replaced, so the
    // form for each media kind has to contain the preposition, the article and the noun.
    std::string_view text;
    std::string_view image;
    std::string_view audio;
    std::string_view video;
};
// Spanish contracts only "de el", yet the row must also spell out "de la imagen": once the text
// matches, one of the three forms is put in whatever the kind. The outer double braces are needed
// because std::array wraps a built-in array.
constexpr std::array<Contraction, 2> kContractions{{
    {.code = "it", .text = "de {il}", .image = "dell'immagine", .audio = "dell'audio", .video = "del video"},
    {.code = "es", .text = "de {el}", .image = "de la imagen", .audio = "del audio", .video = "del vídeo"},
}};

// The enumerator values 0, 1 and 2 are used as row numbers in pick_caption, so reordering or
// inserting one means changing that table as well.
enum class Caption { Ai, Partial, Unconfirmed };

// The match is exact and case-sensitive. An unknown, empty or differently cased verdict falls to
// Unconfirmed, whose wording claims neither that AI was used nor that it was not.
Caption caption_group(std::string_view caption_verdict) {
    if (caption_verdict == "likelyai") return Caption::Ai;
    if (caption_verdict == "partialai") return Caption::Partial;
    return Caption::Unconfirmed;
}

// Looks the text up through a table of member pointers, so the same table works for each language
// record. The returned view points to static text and still contains its placeholders; the caller
// has to fill them.
std::string_view pick_caption(const DisclosureTemplates& t, Caption group, DisclosurePlatform platform) {
    using Member = std::string_view DisclosureTemplates::*;
    // Rows follow the order of Caption and columns the order of DisclosurePlatform. Nothing checks
    // this match, so a swapped entry would compile and simply return the wrong caption.
    static constexpr std::array<std::array<Member, 4>, 3> kMembers{{
        {&DisclosureTemplates::caption_ai_instagram, &DisclosureTemplates::caption_ai_youtube,
         &DisclosureTemplates::caption_ai_podcast, &DisclosureTemplates::caption_ai_generic},
        {&DisclosureTemplates::caption_partial_instagram, &DisclosureTemplates::caption_partial_youtube,
         &DisclosureTemplates::caption_partial_podcast, &DisclosureTemplates::caption_partial_generic},
        {&DisclosureTemplates::caption_unconfirmed_instagram, &DisclosureTemplates::caption_unconfirmed_youtube,
         &DisclosureTemplates::caption_unconfirmed_podcast, &DisclosureTemplates::caption_unconfirmed_generic},
    }};
    // Values outside the four platforms read as the generic one.
    const int position = static_cast<int>(platform);
    // The check is made on the signed value, so a negative one is caught before it could turn into
    // a huge index. Position 2 gives the podcast column, while 7 or -1 gives column 3, the generic
    // one. A platform added after Generic would also land there until the table and this bound are
    // widened.
    const auto index = position >= 0 && position <= 3 ? static_cast<std::size_t>(position) : 3;
    // The subscripts bind tighter than ".*", so the member pointer is chosen first and then
    // applied to the record. The row is not range-checked: it relies on the group being one of the
    // three enumerators, which are the only values caption_group returns.
    return t.*kMembers[static_cast<std::size_t>(group)][index];
}

}  // namespace

// The span refers to the constant array itself, so it may be kept for as long as the program runs.
std::span<const DisclosureTemplates> all_disclosure_templates() { return kAll; }

// Returns a reference into kAll, never a temporary, so callers can hold it and the views taken
// from it. The comparison is exact: "DE" or "de-AT" does not match "de" and gets the English
// record.
const DisclosureTemplates& templates_for_language(std::string_view code) {
    for (const auto& t : kAll)
        if (t.code == code) return t;
    // Reached for "en" only if the loop found nothing, so in practice this serves the unknown and
    // empty codes.
    return kAll[0];
}

// Builds the result in one pass from left to right, copying the stretch before each hit and then
// the replacement. Hits do not overlap: with "aaa", "aa" and "b", the hit at 0 moves the position
// to 2, where only "a" remains, so the result is "ba".
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    // An empty search text would be found at every position without moving forward, and the loop
    // below would never end.
    if (from.empty()) return std::string(text);
    // Only a first estimate; the string still grows when the replacements are longer than what
    // they replace.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const auto hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        // The position advances in the source text, not in the output, so a replacement that
        // itself contains the search text is not replaced again.
        pos = hit + from.size();
    }
    // Copies what follows the last hit, or the whole text if there was none. If the last hit ended
    // the text, the position equals its size, which append accepts and treats as nothing to copy.
    out.append(text, pos, std::string_view::npos);
    return out;
}

// Works in two passes whose order matters: first the contractions, then the single placeholders.
// For the Italian partial podcast caption with audio, "parti de {il} di questa puntata" becomes
// "parti dell'audio di questa puntata". With the passes swapped, "{il}" would already be gone when
// "de {il}" is searched, leaving "de l'audio". Braced names the record does not list, such as
// "{ref}" and "{label}", pass through unchanged.
std::string fill_media_placeholders(const DisclosureTemplates& record, std::string_view text,
                                    std::string_view media_kind) {
    // The two flags are tested in the same order for nouns and contractions, so both passes agree
    // on the kind. When neither is set, as for "image", an empty string or "Audio", the image
    // forms are used.
    const bool audio = media_kind == "audio";
    const bool video = media_kind == "video";
    const auto nouns = audio ? record.nouns_audio : video ? record.nouns_video : record.nouns_image;

    std::string out(text);
    for (const auto& c : kContractions) {
        // English, German and French have no rows, so for them this loop leaves the text as it is.
        if (c.code != record.code) continue;
        // replace_all returns a new string, so the view of the old content is no longer in use
        // when the assignment replaces it.
        out = replace_all(out, c.text, audio ? c.audio : video ? c.video : c.image);
    }
    // Stops at the shorter list, so a noun list with a missing entry is not read past its end; the
    // placeholder without a partner would then stay visible in the text.
    for (std::size_t i = 0; i < record.noun_placeholders.size() && i < nouns.size(); ++i) {
        // The braces are added here because the lists hold bare names. They also keep the search
        // from hitting ordinary words: "{das}" is replaced, while a plain "das" in a German
        // sentence is not.
        std::string placeholder = "{";
        placeholder += record.noun_placeholders[i];
        placeholder += '}';
        out = replace_all(out, placeholder, nouns[i]);
    }
    return out;
}

// The language and the verdict are each resolved once, so caption and explanation come from the
// same record and the same group. For "de", "likelyai", "image" and Podcast the caption reads
// "KI-generiert: Für das Bild in dieser Folge wurden KI-Werkzeuge verwendet." followed by the
// entry with "{ref}" still open.
CaptionAndExplanation caption_and_explanation(std::string_view language, std::string_view caption_verdict,
                                              std::string_view media_kind, DisclosurePlatform platform) {
    const auto& t = templates_for_language(language);
    const Caption group = caption_group(caption_verdict);
    // The unconfirmed group is tested before the media kind, so audio of unknown origin gets the
    // general advice to ask its maker and not the audio text. The AI and partial groups share
    // their explanations; only the captions tell them apart. The platform plays no part in this
    // choice.
    const std::string_view explanation = group == Caption::Unconfirmed ? t.explanation_unconfirmed
                                         : media_kind == "audio"       ? t.explanation_ai_audio
                                                                       : t.explanation_ai;
    // Both texts go through the same filling, which changes nothing in an explanation without
    // placeholders, such as the audio one. The result owns its strings, so it does not depend on
    // the arguments after the call.
    return {fill_media_placeholders(t, pick_caption(t, group, platform), media_kind),
            fill_media_placeholders(t, explanation, media_kind)};
}

// Returns an owned copy of a fixed sentence. The spoken texts contain no placeholders, which is
// why they skip fill_media_placeholders.
std::optional<std::string> spoken_line(std::string_view language, std::string_view caption_verdict,
                                       std::string_view media_kind, DisclosurePlatform platform) {
    // Both conditions must hold: a video on the podcast platform or audio on YouTube has no spoken
    // line. Unlike in pick_caption, a platform value outside the enumeration is not mapped to
    // another one here; it just gives no line.
    if (media_kind != "audio" || platform != DisclosurePlatform::Podcast) return std::nullopt;
    const auto& t = templates_for_language(language);
    // The verdict is grouped by the same function as for the caption, so the spoken line cannot
    // contradict the written one. There is no default case, which lets compilers that check
    // switches over enumerations point out a new group.
    switch (caption_group(caption_verdict)) {
        case Caption::Ai: return std::string(t.spoken_ai);
        case Caption::Partial: return std::string(t.spoken_partial);
        case Caption::Unconfirmed: break;
    }
    // Reached for the unconfirmed group. The empty optional means that there is nothing to say
    // aloud, which differs from an empty sentence.
    return std::nullopt;
}

}  // namespace kestrin
