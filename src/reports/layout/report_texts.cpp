// The report texts in five languages, and the labels and verdict names read from them.

#include "reports/layout/report_texts.hpp"

namespace kestrin::reports {

namespace {

// Conventions: labels before a value end with a colon, in French with a blank before it (and
// before a semicolon); `full` and `w_note` carry no colon (the layout adds it); the scope
// pieces carry their own blanks; the band labels are capitals.
constexpr ReportText kTexts[] = {
    {"title_entry", {"Audit Report", "Prüfbericht", "Rapport d'audit", "Report di audit", "Informe de auditoría"}},
    {"title_range",
     {"Audit Log Report", "Protokollbericht", "Rapport du journal d'audit", "Report del registro di audit",
      "Informe del registro de auditoría"}},
    {"signed_by_band", {"SIGNED BY", "SIGNIERT VON", "SIGNÉ PAR", "FIRMATO DA", "FIRMADO POR"}},
    {"generated_band", {"GENERATED", "ERSTELLT", "GÉNÉRÉ LE", "GENERATO IL", "GENERADO EL"}},
    {"sec_entry", {"Entry", "Eintrag", "Entrée", "Voce", "Entrada"}},
    {"l_file", {"File:", "Datei:", "Fichier :", "File:", "Archivo:"}},
    {"l_sha", {"SHA-256:", "SHA-256:", "SHA-256 :", "SHA-256:", "SHA-256:"}},
    {"full", {"full", "vollständig", "complet", "completo", "completo"}},
    {"l_recorded", {"Recorded:", "Erfasst:", "Enregistré le :", "Registrato il:", "Registrado el:"}},
    {"l_filetype", {"File type:", "Dateityp:", "Type de fichier :", "Tipo di file:", "Tipo de archivo:"}},
    {"l_chain", {"Chain position:", "Kettenposition:", "Rang dans la chaîne :", "Posizione in catena:",
                 "Posición en cadena:"}},
    {"l_filesize", {"File size:", "Dateigröße:", "Taille du fichier :", "Dimensione file:", "Tamaño de archivo:"}},
    {"w_bytes", {"bytes", "Bytes", "octets", "byte", "bytes"}},
    {"w_kb", {"KB", "KB", "Ko", "KB", "KB"}},
    {"sec_analysis", {"Analysis", "Analyse", "Analyse", "Analisi", "Análisis"}},
    {"no_analysis",
     {"No analysis recorded.", "Keine Analyse erfasst.", "Aucune analyse enregistrée.", "Nessuna analisi registrata.",
      "No hay ningún análisis registrado."}},
    {"l_verdict",
     {"AI check result:", "KI-Prüfergebnis:", "Résultat contrôle IA :", "Esito controllo IA:",
      "Resultado control IA:"}},
    {"l_model", {"Model:", "Modell:", "Modèle :", "Modello:", "Modelo:"}},
    {"l_ai_prob", {"AI probability:", "KI-Wahrscheinlichkeit:", "Probabilité IA :", "Probabilità IA:",
                   "Probabilidad de IA:"}},
    {"l_auth_prob", {"Auth. probability:", "Wahrsch. authentisch:", "Prob. authentique :", "Prob. autentico:",
                     "Prob. auténtico:"}},
    {"l_inference", {"Inference time:", "Rechenzeit:", "Temps d'inférence :", "Tempo di inferenza:",
                     "Tiempo de inferencia:"}},
    {"l_duration", {"Duration:", "Dauer:", "Durée :", "Durata:", "Duración:"}},
    {"l_segments", {"Segments:", "Segmente:", "Segments :", "Segmenti:", "Segmentos:"}},
    {"l_samplerate", {"Sample rate:", "Abtastrate:", "Échantillonnage :", "Campionamento:", "Frec. de muestreo:"}},
    {"l_frames", {"Frames analyzed:", "Analysierte Frames:", "Images analysées :", "Fotogrammi analizzati:",
                  "Fotogramas analizados:"}},
    {"w_note", {"Note", "Hinweis", "Remarque", "Nota", "Nota"}},
    {"sec_attestation", {"Declaration", "Erklärung", "Déclaration", "Dichiarazione", "Declaración"}},
    {"l_kind", {"Kind:", "Art:", "Type :", "Tipo:", "Tipo:"}},
    {"l_model_verdict",
     {"AI check result:", "KI-Prüfergebnis:", "Résultat contrôle IA :", "Esito controllo IA:",
      "Resultado control IA:"}},
    {"model_unavailable",
     {"analysis did not complete — not available", "Analyse nicht abgeschlossen — nicht verfügbar",
      "analyse non terminée — non disponible", "analisi non completata — non disponibile",
      "el análisis no se completó — no disponible"}},
    {"l_human_verdict", {"Declared as:", "Erklärt als:", "Déclaré comme :", "Dichiarato come:", "Declarado como:"}},
    {"l_signer", {"Signer:", "Unterzeichner:", "Signataire :", "Firmatario:", "Firmante:"}},
    {"l_attested_at", {"Declared at:", "Erklärt am:", "Déclaré le :", "Dichiarato il:", "Declarado el:"}},
    {"w_attestations_on_record",
     {"declarations on record; latest shown.", "Erklärungen erfasst; die neueste wird gezeigt.",
      "déclarations enregistrées ; la plus récente est affichée.",
      "dichiarazioni registrate; è mostrata la più recente.",
      "declaraciones registradas; se muestra la más reciente."}},
    {"att_authoritative",
     {"This declaration is the creator's own statement. For the disclosure it takes the place of the AI check "
      "result. It records what was declared; it does not prove that the declaration is true.",
      "Diese Erklärung ist die eigene Aussage des Erstellers. Für die Offenlegung tritt sie an die Stelle des "
      "Ergebnisses der KI-Prüfung. Sie hält fest, was erklärt wurde; sie beweist nicht, dass die Erklärung "
      "wahr ist.",
      "Cette déclaration est l'affirmation du créateur lui-même. Pour la divulgation, elle remplace le résultat "
      "du contrôle IA. Elle consigne ce qui a été déclaré ; elle ne prouve pas que la déclaration est vraie.",
      "Questa dichiarazione è l'affermazione del creatore stesso. Per la divulgazione prende il posto del "
      "risultato del controllo IA. Registra ciò che è stato dichiarato; non dimostra che la dichiarazione sia "
      "vera.",
      "Esta declaración es la afirmación del propio creador. Para la divulgación ocupa el lugar del resultado "
      "del control de IA. Registra lo que se declaró; no prueba que la declaración sea verdadera."}},
    {"sec_context",
     {"About this report", "Über diesen Bericht", "À propos de ce rapport", "Informazioni su questo report",
      "Acerca de este informe"}},
    {"context_text",
     {"This report records an AI check and, where present, the creator's declaration for the entry above. The "
      "AI check is a hint, not proof. The signature below shows that the report was made with the key shown and "
      "has not been changed since. It does not verify who holds the key, and it is not proof of compliance with "
      "the EU AI Act.",
      "Dieser Bericht hält eine KI-Prüfung und, falls vorhanden, die Erklärung des Erstellers zum obigen Eintrag "
      "fest. Die KI-Prüfung ist ein Hinweis, kein Beweis. Die Signatur unten zeigt, dass der Bericht mit dem "
      "angegebenen Schlüssel erstellt und seitdem nicht verändert wurde. Sie bestätigt nicht, wer den Schlüssel "
      "besitzt, und sie ist kein Nachweis der Einhaltung des EU AI Act.",
      "Ce rapport consigne un contrôle IA et, le cas échéant, la déclaration du créateur pour l'entrée "
      "ci-dessus. Le contrôle IA est un indice, pas une preuve. La signature ci-dessous montre que le rapport a "
      "été établi avec la clé indiquée et n'a pas été modifié depuis. Elle ne vérifie pas qui détient la clé et "
      "ne prouve pas la conformité à l'AI Act de l'UE.",
      "Questo report registra un controllo IA e, se presente, la dichiarazione del creatore per la voce sopra. "
      "Il controllo IA è un indizio, non una prova. La firma qui sotto mostra che il report è stato creato con "
      "la chiave indicata e non è stato modificato da allora. Non verifica chi detiene la chiave e non prova la "
      "conformità all'AI Act dell'UE.",
      "Este informe registra un control de IA y, si existe, la declaración del creador para la entrada "
      "anterior. El control de IA es un indicio, no una prueba. La firma de abajo muestra que el informe se "
      "creó con la clave indicada y no se ha modificado desde entonces. No verifica quién posee la clave y no "
      "prueba el cumplimiento de la Ley de IA de la UE."}},
    {"l_scope", {"Scope:", "Umfang:", "Périmètre :", "Ambito:", "Alcance:"}},
    {"l_total", {"Total entries:", "Einträge gesamt:", "Total des entrées :", "Voci totali:", "Total de entradas:"}},
    {"sec_by_media", {"By media type", "Nach Medientyp", "Par type de média", "Per tipo di media",
                      "Por tipo de medio"}},
    {"l_images", {"Images:", "Bilder:", "Images :", "Immagini:", "Imágenes:"}},
    {"l_audio", {"Audio:", "Audio:", "Audio :", "Audio:", "Audio:"}},
    {"l_video", {"Video:", "Video:", "Vidéo :", "Video:", "Vídeo:"}},
    {"l_assessments", {"Assessments:", "Selbstbewertungen:", "Auto-évaluations :", "Autovalutazioni:",
                       "Autoevaluaciones:"}},
    {"l_stamps", {"Stamped copies:", "Gestempelte Kopien:", "Copies estampillées :", "Copie con timbro:",
                  "Copias selladas:"}},
    {"l_attestations", {"Declarations:", "Erklärungen:", "Déclarations :", "Dichiarazioni:", "Declaraciones:"}},
    {"l_other", {"Other:", "Sonstige:", "Autres :", "Altro:", "Otros:"}},
    {"sec_by_verdict", {"By result", "Nach Ergebnis", "Par résultat", "Per risultato", "Por resultado"}},
    {"l_not_analyzed", {"Not analyzed:", "Nicht analysiert:", "Non analysé :", "Non analizzato:", "No analizado:"}},
    {"l_not_applicable",
     {"Not applicable:", "Nicht zutreffend:", "Sans objet :", "Non applicabile:", "No aplicable:"}},
    {"n_not_applicable",
     {"Not applicable: stamped copies, declarations and assessments are recorded without an AI check.",
      "Nicht zutreffend: Gestempelte Kopien, Erklärungen und Selbstbewertungen werden ohne KI-Prüfung erfasst.",
      "Sans objet : les copies estampillées, les déclarations et les auto-évaluations sont enregistrées sans "
      "contrôle IA.",
      "Non applicabile: copie con timbro, dichiarazioni e autovalutazioni sono registrate senza controllo IA.",
      "No aplicable: las copias selladas, las declaraciones y las autoevaluaciones se registran sin control de "
      "IA."}},
    {"sec_creator", {"Creator identity", "Identität des Erstellers", "Identité du créateur", "Identità del creatore",
                     "Identidad del creador"}},
    {"l_pubkey", {"Public key:", "Öffentl. Schlüssel:", "Clé publique :", "Chiave pubblica:", "Clave pública:"}},
    {"sec_entries", {"Entries", "Einträge", "Entrées", "Voci", "Entradas"}},
    {"col_time", {"Timestamp", "Zeitpunkt", "Horodatage", "Data e ora", "Fecha y hora"}},
    {"col_name", {"Filename", "Dateiname", "Nom du fichier", "Nome file", "Nombre de archivo"}},
    {"col_type", {"Type", "Typ", "Type", "Tipo", "Tipo"}},
    {"col_verdict", {"Result", "Ergebnis", "Résultat", "Risultato", "Resultado"}},
    {"col_hash", {"Hash (16)", "Hash (16)", "Hash (16)", "Hash (16)", "Hash (16)"}},
    {"ft_image", {"Image", "Bild", "Image", "Immagine", "Imagen"}},
    {"ft_audio", {"Audio", "Audio", "Audio", "Audio", "Audio"}},
    {"ft_video", {"Video", "Video", "Vidéo", "Video", "Vídeo"}},
    {"ft_stamp", {"Stamp", "Stempel", "Estampille", "Timbro", "Sello"}},
    {"ft_other", {"Other", "Sonstiges", "Autre", "Altro", "Otro"}},
    {"ft_attestation", {"Declaration", "Erklärung", "Déclaration", "Dichiarazione", "Declaración"}},
    {"ft_assessment", {"Assessment", "Bewertung", "Évaluation", "Valutazione", "Evaluación"}},
    {"kind_confirm",
     {"Result confirmed by the author", "Ergebnis vom Urheber bestätigt", "Résultat confirmé par l'auteur",
      "Risultato confermato dall'autore", "Resultado confirmado por el autor"}},
    {"kind_correct_to_ai",
     {"Corrected by the author: made with AI", "Vom Urheber korrigiert: mit KI erstellt",
      "Corrigé par l'auteur : créé avec l'IA", "Corretto dall'autore: creato con l'IA",
      "Corregido por el autor: creado con IA"}},
    {"kind_correct_to_authentic",
     {"Corrected by the author: made by a person", "Vom Urheber korrigiert: von einem Menschen erstellt",
      "Corrigé par l'auteur : créé par une personne", "Corretto dall'autore: creato da una persona",
      "Corregido por el autor: creado por una persona"}},
    {"kind_annotate", {"Annotate", "Mit Anmerkung", "Annoté", "Con nota", "Anotado"}},
    {"scope_to", {" to ", " bis ", " au ", " al ", " al "}},
    {"scope_images", {" — images only", " – nur Bilder", " — images uniquement", " — solo immagini",
                      " — solo imágenes"}},
    {"scope_audio", {" — audio only", " – nur Audio", " — audio uniquement", " — solo audio", " — solo audio"}},
    {"scope_video", {" — video only", " – nur Video", " — vidéo uniquement", " — solo video", " — solo vídeo"}},
    {"scope_assessments",
     {" — assessments only", " – nur Selbstbewertungen", " — auto-évaluations uniquement",
      " — solo autovalutazioni", " — solo autoevaluaciones"}},
    {"sig_title", {"Cryptographic signature", "Kryptografische Signatur", "Signature cryptographique",
                   "Firma crittografica", "Firma criptográfica"}},
    {"sig_signed_by", {"Signed by:", "Signiert von:", "Signé par :", "Firmato da:", "Firmado por:"}},
    {"sig_signature", {"Signature:", "Signatur:", "Signature :", "Firma:", "Firma:"}},
    {"sig_generated", {"Generated:", "Erstellt:", "Généré le :", "Generato il:", "Generado el:"}},
    {"sig_algorithm", {"Algorithm:", "Algorithmus:", "Algorithme :", "Algoritmo:", "Algoritmo:"}},
    {"sig_verify_1",
     {"Verification: This document is cryptographically signed.",
      "Prüfung: Dieses Dokument ist kryptografisch signiert.",
      "Vérification : ce document est signé cryptographiquement.",
      "Verifica: questo documento è firmato crittograficamente.",
      "Verificación: este documento está firmado criptográficamente."}},
    {"sig_verify_2",
     {"The signature can be verified by anyone with the public key shown above.",
      "Die Signatur kann von jedem mit dem oben angegebenen", "La signature peut être vérifiée par toute personne disposant",
      "La firma può essere verificata da chiunque disponga",
      "La firma puede ser verificada por cualquier persona que tenga"}},
    {"sig_verify_3",
     {"", "öffentlichen Schlüssel überprüft werden.", "de la clé publique indiquée ci-dessus.",
      "della chiave pubblica indicata sopra.", "la clave pública indicada arriba."}},
    {"doc_title_entry", {"Kestrin Audit Report", "Kestrin Prüfbericht", "Kestrin Rapport d'audit",
                         "Kestrin Report di audit", "Kestrin Informe de auditoría"}},
    {"doc_title_range",
     {"Kestrin Audit Log Report", "Kestrin Protokollbericht", "Kestrin Rapport du journal d'audit",
      "Kestrin Report del registro di audit", "Kestrin Informe del registro de auditoría"}},
};
// Ties the build to the number of rows, so a key added or removed by accident stops compilation
// until this count is changed as well. It counts rows and nothing else: a misspelt or repeated key
// passes, and so does a row with fewer than five texts. In such a row the missing pointers would
// be null, and report_label must not build a string_view from null, so give a new row all five
// texts, using "" where a language needs none.
static_assert(std::size(kTexts) == 85, "the report text table has 85 keys");

// One verdict with its two wordings. Both arrays follow the order of kReportLanguages, so the
// index that column() gives for a language fits either of them. Adding a language means a new
// element in these arrays, in ReportText and in kReportLanguages, all at the same position.
struct VerdictTexts {
    Verdict verdict;
    std::array<const char*, 5> long_label;
    std::array<const char*, 5> short_label;
};

// The rows are found by their verdict, with one exception: verdict_texts names the Inconclusive
// row by its position, index 2, so a row put in before it or a new sort order must change that
// index too. The long labels of PartialAi carry a bracketed addition that report_result_row_label
// cuts off; the bracket must keep its leading blank for that to work.
constexpr VerdictTexts kVerdictTexts[] = {
    {Verdict::LikelyAi,
     {"Likely AI-generated", "Wahrscheinlich KI", "Probablement IA", "Probabilmente IA", "Probablemente IA"},
     {"Likely AI", "Wahrsch. KI", "Prob. IA", "Prob. IA", "Prob. IA"}},
    {Verdict::LeansAi,
     {"Leans AI-generated", "Tendenz zu KI", "Plutôt IA", "Tendenza IA", "Tendencia a IA"},
     {"Leans AI", "Tend. KI", "Plutôt IA", "Tend. IA", "Tend. a IA"}},
    {Verdict::Inconclusive,
     {"Inconclusive", "Nicht eindeutig", "Non concluant", "Non conclusivo", "No concluyente"},
     {"Inconclusive", "Nicht eind.", "Non concl.", "Non concl.", "No concl."}},
    {Verdict::LeansAuthentic,
     {"Leans authentic", "Tendenz zu authentisch", "Plutôt authentique", "Tendenza autentico",
      "Tendencia a auténtico"},
     {"Leans Auth.", "Tend. auth.", "Plutôt auth.", "Tend. aut.", "Tend. aut."}},
    {Verdict::LikelyAuthentic,
     {"Likely authentic", "Wahrscheinlich authentisch", "Probablement authentique", "Probabilmente autentico",
      "Probablemente auténtico"},
     {"Likely Auth.", "Wahrsch. auth.", "Prob. auth.", "Prob. aut.", "Prob. aut."}},
    {Verdict::PartialAi,
     {"Partially AI (creator's declaration)", "Teilweise KI (Erklärung des Erstellers)",
      "Partiellement IA (attestation du créateur)", "Parzialmente IA (attestazione del creatore)",
      "Parcialmente IA (atestación del creador)"},
     {"Partial AI", "Teilw. KI", "Part. IA", "Parz. IA", "Parc. IA"}},
};

// Turns a language code into the index used for all the text arrays. The comparison is exact, by
// content: "it" matches at index 3, while "IT" and "it-CH" match nothing and give 0. The result is
// thus a valid index for whatever string comes in, the empty one included, and the callers index
// without a check of their own.
std::size_t column(std::string_view language) {
    // Starts at 1 because "en" at index 0 needs no test: it is also the result when nothing
    // matches.
    for (std::size_t i = 1; i < kReportLanguages.size(); ++i)
        if (language == kReportLanguages[i]) return i;
    return 0;
}

// Gives a reference into the constant table, so it stays valid for the whole run and the label
// functions can hand out views of its texts.
const VerdictTexts& verdict_texts(Verdict v) {
    for (const auto& t : kVerdictTexts)
        if (t.verdict == v) return t;
    // A value without a row, such as an enumerator added later but not given texts here, reads as
    // Inconclusive rather than failing. This is the row at index 2, so the number depends on the
    // order of kVerdictTexts.
    return kVerdictTexts[2];
}

}  // namespace

// Reduces any code to one of the five known ones: "fr" stays "fr", and "fr-CA" becomes "en". The
// view returned points at the constant in kReportLanguages and not at the argument, so it outlives
// the caller's string.
std::string_view report_language(std::string_view code) { return kReportLanguages[column(code)]; }

// A view of the constant table itself, without a copy; it stays valid for the whole run. It covers
// the ReportText rows and not the verdict labels, which live in a table of their own.
std::span<const ReportText> report_text_table() { return kTexts; }

// Searches the table from the top and picks the language's column in the row found. The result
// views a string constant, so it can be kept after both arguments are gone. An empty result is not
// an error: "sig_verify_3" in English is "", because the second verification line already holds
// the full sentence there.
std::string_view report_label(std::string_view language, std::string_view key) {
    // Compares the characters of the key, not the pointers, and stops at the first match. If a key
    // were entered twice, the later row would have no effect.
    for (const auto& t : kTexts)
        if (key == t.key) return t.text[column(language)];
    // A visible mark instead of an exception: a mistyped key shows up as a question mark in its
    // place, and the report is still produced.
    return "?";
}

// Builds the table key from the kind, so "annotate" reads the row "kind_annotate". The temporary
// key string ends with the return statement, which does no harm because report_label gives a view
// of the table's text and not of the key.
std::string_view report_kind_label(std::string_view language, std::string_view kind) {
    // Checks the name against this list first, since an unknown kind handed straight to
    // report_label would come back as "?" and not as empty. A new kind needs both an entry here
    // and a "kind_" row in kTexts: without the entry it yields an empty label, without the row a
    // "?".
    for (std::string_view k : {"confirm", "correct_to_ai", "correct_to_authentic", "annotate"})
        if (kind == k) return report_label(language, "kind_" + std::string(kind));
    return "";
}

// Picks the row by verdict and then the column by language; either falls back on its own. An
// unknown language with LeansAi gives "Leans AI-generated", and a verdict without a row gives
// "Nicht eindeutig" for "de". For PartialAi the text includes the bracketed addition, which
// report_result_row_label removes for count rows.
std::string_view report_verdict_label_long(std::string_view language, Verdict v) {
    return verdict_texts(v).long_label[column(language)];
}

// Same lookup as the long label, but from the abbreviated texts: Inconclusive in German is "Nicht
// eind." here and "Nicht eindeutig" there. These texts hold no bracketed addition, so PartialAi
// reads "Partial AI".
std::string_view report_verdict_label_short(std::string_view language, Verdict v) {
    return verdict_texts(v).short_label[column(language)];
}

// Index 2 is French in kReportLanguages, so reordering the languages would put the extra blank
// into another language. It serves labels stored without a colon; the "l_" rows of kTexts already
// end in one, and adding this to them would print two.
std::string_view report_colon(std::string_view language) { return column(language) == 2 ? " :" : ":"; }

// Makes the label of a count row from the long verdict label, so that no second set of texts has
// to be kept in step with it. It returns a string of its own and not a view, because the cut label
// and the colon are joined here.
std::string report_result_row_label(std::string_view language, std::optional<Verdict> v) {
    // This text comes from an "l_" row and brings its own colon, in French with the blank before
    // it, so it is returned before the code below can add another.
    if (!v) return std::string(report_label(language, "l_not_analyzed"));
    std::string_view label = report_verdict_label_long(language, *v);
    // Drops the bracketed addition with the blank before it. PartialAi in French, "Partiellement
    // IA (attestation du créateur)", is cut to "Partiellement IA" and then becomes "Partiellement
    // IA :". The other verdicts have no " (" in their long labels and pass unchanged, so "Likely
    // authentic" becomes "Likely authentic:".
    if (auto cut = label.find(" ("); cut != std::string_view::npos) label = label.substr(0, cut);
    return std::string(label) + std::string(report_colon(language));
}

}  // namespace kestrin::reports
