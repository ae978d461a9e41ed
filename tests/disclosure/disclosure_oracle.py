"""Disclosure sets worked out from the texts and rules alone, compared with the program's replies.

Usage: disclosure_oracle.py CASES.json

CASES.json is a list of objects with "fileType", "sha256", "analysis" (a verdict wire name or
null), "kind" (the stored name of the latest declaration, or null), "language" and "reply" (the
command's compact JSON reply as text). Prints the number of cases checked; stops with an error
at the first difference.
"""

import json
import sys

# Texts by (language, member position); "words" holds members 5 to 8.
TEXTS = {
    # Notes, verdict words and captions of German, French, Italian and Spanish.
    ('de', 3): "Diese Offenlegung beruht auf Ihrer Erklärung, dass der Inhalt {label} ist.",
    ('de', 4): "Die Modellanalyse wurde nicht abgeschlossen. Diese Offenlegung beruht auf Ihrer Erklärung, dass der Inhalt {label} ist.",
    ('de', "words"): ['KI-generiert', 'authentisch', 'teilweise mit KI erstellt oder verändert', 'von unbekannter Herkunft'],
    ('de', 13): "KI-generiert. Für {dieses} wurden KI-Werkzeuge verwendet. Eintrag: {ref}",
    ('de', 14): "KI-generiert: Für {dieses} wurden KI-Werkzeuge verwendet. Eintrag zu dieser Kennzeichnung: {ref}",
    ('de', 15): "KI-generiert: Für {das} in dieser Folge wurden KI-Werkzeuge verwendet. Eintrag: {ref}",
    ('de', 17): "KI-verändert. In {diesem} wurden Teile mit KI-Werkzeugen erstellt oder verändert. Eintrag: {ref}",
    ('de', 18): "KI-verändert: In {diesem} wurden Teile mit KI-Werkzeugen erstellt oder verändert. Eintrag zu dieser Kennzeichnung: {ref}",
    ('de', 19): "KI-verändert: Teile von Bild oder Ton dieser Folge wurden mit KI-Werkzeugen erstellt oder verändert. Eintrag: {ref}",
    ('de', 21): "Ich konnte nicht klären, wie {dieses} entstanden ist. Möglicherweise wurden dafür KI-Werkzeuge verwendet. Eintrag: {ref}",
    ('fr', 3): "Cette déclaration repose sur votre attestation selon laquelle le contenu est {label}.",
    ('fr', 4): "L'analyse par le modèle n'a pas abouti. Cette déclaration repose sur votre attestation selon laquelle le contenu est {label}.",
    ('fr', "words"): ['généré par IA', 'authentique', 'en partie créé ou modifié par IA', "d'origine inconnue"],
    ('fr', 13): "Contenu généré par IA. Des outils d'IA ont servi à créer {ce}. Référence : {ref}",
    ('fr', 14): "Contenu généré par IA : des outils d'IA ont servi à créer {ce}. Référence de cette mention : {ref}",
    ('fr', 15): "Contenu généré par IA : des outils d'IA ont servi à créer {le} de cet épisode. Référence : {ref}",
    ('fr', 17): "Contenu modifié par IA. Des parties de {ce} ont été créées ou modifiées avec des outils d'IA. Référence : {ref}",
    ('fr', 18): "Contenu modifié par IA : des parties de {ce} ont été créées ou modifiées avec des outils d'IA. Référence de cette mention : {ref}",
    ('fr', 19): "Contenu modifié par IA : des parties de {le} de cet épisode ont été créées ou modifiées avec des outils d'IA. Référence : {ref}",
    ('fr', 21): "Je n'ai pas pu confirmer l'origine de {ce}. Il est possible que des outils d'IA aient servi à sa création ou à sa modification. Référence : {ref}",
    ('it', 3): "Questa dichiarazione si basa sulla tua attestazione che il contenuto è {label}.",
    ('it', 4): "L'analisi del modello non è stata completata. Questa dichiarazione si basa sulla tua attestazione che il contenuto è {label}.",
    ('it', "words"): ["generato con l'IA", 'autentico', "in parte creato o modificato con l'IA", 'di origine sconosciuta'],
    ('it', 13): "Contenuto generato con l'IA. Per creare {questo} sono stati usati strumenti di IA. Riferimento: {ref}",
    ('it', 14): "Contenuto generato con l'IA: per creare {questo} sono stati usati strumenti di IA. Riferimento di questa dichiarazione: {ref}",
    ('it', 15): "Contenuto generato con l'IA: per creare {il} di questa puntata sono stati usati strumenti di IA. Riferimento: {ref}",
    ('it', 17): "Contenuto modificato con l'IA. Alcune parti di {questo} sono state create o modificate con strumenti di IA. Riferimento: {ref}",
    ('it', 18): "Contenuto modificato con l'IA: alcune parti di {questo} sono state create o modificate con strumenti di IA. Riferimento di questa dichiarazione: {ref}",
    ('it', 19): "Contenuto modificato con l'IA: alcune parti de {il} di questa puntata sono state create o modificate con strumenti di IA. Riferimento: {ref}",
    ('it', 21): "Non ho potuto confermare l'origine di {questo}. È possibile che siano stati usati strumenti di IA per la sua creazione o modifica. Riferimento: {ref}",
    ('es', 3): "Esta declaración se basa en su atestación de que el contenido es {label}.",
    ('es', 4): "El análisis del modelo no se completó. Esta declaración se basa en su atestación de que el contenido es {label}.",
    ('es', "words"): ['generado con IA', 'auténtico', 'en parte creado o modificado con IA', 'de origen desconocido'],
    ('es', 13): "Contenido generado con IA. Para crear {este} se han usado herramientas de IA. Referencia: {ref}",
    ('es', 14): "Contenido generado con IA: para crear {este} se han usado herramientas de IA. Referencia de esta declaración: {ref}",
    ('es', 15): "Contenido generado con IA: para crear {el} de este episodio se han usado herramientas de IA. Referencia: {ref}",
    ('es', 17): "Contenido modificado con IA. Algunas partes de {este} se han creado o modificado con herramientas de IA. Referencia: {ref}",
    ('es', 18): "Contenido modificado con IA: algunas partes de {este} se han creado o modificado con herramientas de IA. Referencia de esta declaración: {ref}",
    ('es', 19): "Contenido modificado con IA: algunas partes de {el} de este episodio se han creado o modificado con herramientas de IA. Referencia: {ref}",
    ('es', 21): "No he podido confirmar el origen de {este}. Es posible que se hayan usado herramientas de IA para su creación o modificación. Referencia: {ref}",
    # English.
    ('en', 1): "You declared that this content is not AI-generated. On that basis the Article 50 disclosure duty is generally not triggered. The AI check is only a hint and cannot confirm that a file is authentic. You can add a provenance stamp to record your declaration.",
    ('en', 2): "The AI check found no clear signs of AI. This is a hint, not proof. Whether a disclosure is needed depends on how the file was made, which you know.",
    ('en', 5): "AI-generated",
    ('en', 6): "authentic",
    ('en', 7): "partially AI-generated",
    ('en', 8): "inconclusive",
    ('en', 13): "AI-generated. This {thing} was made with AI tools. Record: {ref}",
    ('en', 14): "AI-generated: this {thing} was made with AI tools. Record of this disclosure: {ref}",
    ('en', 15): "AI-generated: the {thing} in this episode was made with AI tools. Record: {ref}",
    ('en', 17): "AI-modified. Parts of this {thing} were made or changed with AI tools. Record: {ref}",
    ('en', 18): "AI-modified: parts of this {thing} were made or changed with AI tools. Record of this disclosure: {ref}",
    ('en', 19): "AI-modified: parts of the {thing} in this episode were made or changed with AI tools. Record: {ref}",
    ('en', 21): "I could not confirm how this {thing} was made. It may have been made or changed with AI tools. Record: {ref}",
    ('en', 25): "If this {thing} looks real and shows real people, places, objects or events, EU law requires you to label it when you publish it professionally (AI Act Art. 50(4)). Otherwise a label is good practice and many platforms ask for it. Put the label where people see it at first sight: on or next to an image, at the start of a video. A line in the description alone may not be enough.",
    ('en', 26): "If this audio imitates a real person or could be taken for a real recording, EU law requires you to disclose it when you publish it professionally (AI Act Art. 50(4)). Say it at the start of the recording and write it where there is a screen.",
    ('en', 27): "You said you do not know how this file was made. If you can, ask the person who made it. If it turns out to be a realistic AI-made {thing}, it needs a clear label.",
    ('en', 28): "This episode contains AI-generated audio.",
    ('en', 29): "Parts of this episode were made or changed with AI.",
    # Authentic notes, explanations and spoken lines of the other four languages.
    ("de", 1): "Sie haben erklärt, dass dieser Inhalt nicht KI-generiert ist. Auf dieser Grundlage greift die Offenlegungspflicht nach Artikel 50 in der Regel nicht. Die KI-Prüfung ist nur ein Hinweis und kann nicht bestätigen, dass eine Datei authentisch ist. Sie können einen Herkunftsstempel hinzufügen, um Ihre Erklärung festzuhalten.",
    ("de", 2): "Die KI-Prüfung hat keine eindeutigen Anzeichen für KI gefunden. Das ist ein Hinweis, kein Beweis. Ob eine Kennzeichnung nötig ist, hängt davon ab, wie die Datei entstanden ist, und das wissen Sie.",
    ("de", 25): "Wenn {dieses} echt wirkt und reale Personen, Orte, Gegenstände oder Ereignisse zeigt, müssen Sie es nach EU-Recht kennzeichnen, wenn Sie es im beruflichen Rahmen veröffentlichen (KI-Verordnung, Art. 50 Abs. 4). Andernfalls ist eine Kennzeichnung empfehlenswert, und viele Plattformen verlangen sie. Bringen Sie die Kennzeichnung dort an, wo man sie auf den ersten Blick sieht: auf oder neben einem Bild, am Anfang eines Videos. Ein Hinweis nur in der Beschreibung reicht möglicherweise nicht aus.",
    ("de", 26): "Wenn dieses Audio eine reale Person nachahmt oder für eine echte Aufnahme gehalten werden könnte, müssen Sie das nach EU-Recht offenlegen, wenn Sie es im beruflichen Rahmen veröffentlichen (KI-Verordnung, Art. 50 Abs. 4). Sagen Sie es zu Beginn der Aufnahme an und blenden Sie einen Hinweis ein, wo es einen Bildschirm gibt.",
    ("de", 27): "Sie haben angegeben, dass Sie nicht wissen, wie diese Datei entstanden ist. Fragen Sie nach Möglichkeit die Person, die sie erstellt hat. Falls sich herausstellt, dass es ein realistischer, mit KI erstellter Inhalt ist, braucht er eine deutliche Kennzeichnung.",
    ("de", 28): "Diese Folge enthält KI-generierte Audioinhalte.",
    ("de", 29): "Teile dieser Folge wurden mit KI erstellt oder verändert.",
    ("fr", 1): "Vous avez déclaré que ce contenu n'est pas généré par IA. Sur cette base, l'obligation de transparence de l'article 50 ne s'applique généralement pas. La détection d'IA n'est qu'un indice et ne peut pas confirmer qu'un fichier est authentique. Vous pouvez ajouter un tampon de provenance pour enregistrer votre déclaration.",
    ("fr", 2): "La détection d'IA n'a trouvé aucun signe clair d'IA. C'est un indice, pas une preuve. Qu'une mention soit nécessaire ou non dépend de la manière dont le fichier a été créé, et c'est vous qui le savez.",
    ("fr", 25): "Si {ce} a l'air authentique et montre des personnes, des lieux, des objets ou des événements réels, le droit de l'UE vous oblige à apposer une mention lorsque vous publiez ce contenu à titre professionnel (règlement européen sur l'IA, art. 50, par. 4). Dans les autres cas, une mention reste une bonne pratique et de nombreuses plateformes la demandent. Placez la mention là où on la voit au premier coup d'œil : sur une image ou à côté, au début d'une vidéo. Une simple ligne dans la description peut ne pas suffire.",
    ("fr", 26): "Si cet audio imite une personne réelle ou peut passer pour un véritable enregistrement, le droit de l'UE vous oblige à le signaler lorsque vous le publiez à titre professionnel (règlement européen sur l'IA, art. 50, par. 4). Annoncez-le au début de l'enregistrement et indiquez-le par écrit là où il y a un écran.",
    ("fr", 27): "Vous avez indiqué ne pas savoir comment ce fichier a été créé. Si possible, demandez-le à la personne qui l'a créé. S'il s'avère qu'il s'agit d'un contenu réaliste créé par IA, il doit porter une mention claire.",
    ("fr", 28): "Cet épisode contient des contenus audio générés par IA.",
    ("fr", 29): "Certaines parties de cet épisode ont été créées ou modifiées par IA.",
    ("it", 1): "Hai dichiarato che questo contenuto non è generato con l'IA. Su questa base, l'obbligo di trasparenza dell'articolo 50 in genere non si applica. Il controllo IA è solo un indizio e non può confermare che un file sia autentico. Puoi aggiungere un timbro di provenienza per registrare la tua dichiarazione.",
    ("it", 2): "Il controllo IA non ha trovato segni chiari di IA. È un indizio, non una prova. Se serva una dichiarazione dipende da come è stato realizzato il file, e questo lo sai tu.",
    ("it", 25): "Se {questo} sembra reale e mostra persone, luoghi, oggetti o eventi reali, il diritto dell'UE ti impone di etichettare il contenuto quando lo pubblichi a titolo professionale (regolamento UE sull'IA, art. 50, par. 4). Negli altri casi un'etichetta è buona prassi e molte piattaforme la richiedono. Metti l'etichetta dove si vede a prima vista: sopra o accanto a un'immagine, all'inizio di un video. Una riga nella sola descrizione potrebbe non bastare.",
    ("it", 26): "Se questo audio imita una persona reale o potrebbe essere scambiato per una registrazione autentica, il diritto dell'UE ti impone di dichiararlo quando lo pubblichi a titolo professionale (regolamento UE sull'IA, art. 50, par. 4). Dillo all'inizio della registrazione e scrivilo dove c'è uno schermo.",
    ("it", 27): "Hai detto di non sapere come è stato creato questo file. Se puoi, chiedilo a chi lo ha realizzato. Se si rivela un contenuto realistico creato con l'IA, serve un'etichetta chiara.",
    ("it", 28): "Questa puntata contiene audio generato con l'IA.",
    ("it", 29): "Alcune parti di questa puntata sono state create o modificate con l'IA.",
    ("es", 1): "Ha declarado que este contenido no está generado con IA. Por ello, en general no se aplica la obligación de transparencia del artículo 50. La comprobación de IA es solo un indicio y no puede confirmar que un archivo sea auténtico. Puede añadir un sello de procedencia para dejar constancia de su declaración.",
    ("es", 2): "La comprobación de IA no ha encontrado señales claras de IA. Es un indicio, no una prueba. Que haga falta una declaración depende de cómo se creó el archivo, y eso lo sabe usted.",
    ("es", 25): "Si {este} parece real y muestra personas, lugares, objetos o hechos reales, la legislación de la UE le obliga a etiquetar el contenido cuando lo publique con fines profesionales (Reglamento de IA, art. 50, apdo. 4). En los demás casos, etiquetarlo es una buena práctica y muchas plataformas lo piden. Coloque la etiqueta donde se vea a primera vista: sobre una imagen o junto a ella, al principio de un vídeo. Una línea solo en la descripción puede no ser suficiente.",
    ("es", 26): "Si este audio imita a una persona real o podría tomarse por una grabación real, la legislación de la UE le obliga a indicarlo cuando lo publique con fines profesionales (Reglamento de IA, art. 50, apdo. 4). Dígalo al principio de la grabación y escríbalo donde haya una pantalla.",
    ("es", 27): "Ha indicado que no sabe cómo se creó este archivo. Si puede, pregunte a la persona que lo creó. Si resulta ser un contenido realista creado con IA, necesita una etiqueta clara.",
    ("es", 28): "Este episodio contiene audio generado con IA.",
    ("es", 29): "Algunas partes de este episodio se han creado o modificado con IA.",
}

TEXTS[("en", "words")] = [TEXTS[("en", i)] for i in (5, 6, 7, 8)]
for _lang in ("en", "de", "fr", "it", "es"):
    TEXTS[(_lang, 16)] = TEXTS[(_lang, 13)]
    TEXTS[(_lang, 20)] = TEXTS[(_lang, 17)]
    for _i in (22, 23, 24):
        TEXTS[(_lang, _i)] = TEXTS[(_lang, 21)]

# Placeholder name and its text for image, audio and video.
NOUNS = {
    "en": [("thing", "image", "audio", "video")],
    "de": [("dieses", "dieses Bild", "dieses Audio", "dieses Video"),
           ("das", "das Bild", "das Audio", "das Video"),
           ("diesem", "diesem Bild", "diesem Audio", "diesem Video")],
    "fr": [("ce", "cette image", "cet audio", "cette vidéo"),
           ("le", "l'image", "l'audio", "la vidéo")],
    "it": [("questo", "questa immagine", "questo audio", "questo video"),
           ("il", "l'immagine", "l'audio", "il video")],
    "es": [("este", "esta imagen", "este audio", "este vídeo"),
           ("el", "la imagen", "el audio", "el vídeo")],
}
CONTRACTIONS = {
    "it": ("de {il}", "dell'immagine", "dell'audio", "del video"),
    "es": ("de {el}", "de la imagen", "del audio", "del vídeo"),
}
PLATFORMS = ["instagramCaption", "youtubeDescription", "podcastShowNotes", "generic"]
MEDIA_INDEX = {"image": 1, "audio": 2, "video": 3}


def record(language):
    return language if language in ("de", "fr", "it", "es") else "en"


def fill(rec, text, media):
    i = MEDIA_INDEX[media]
    if rec in CONTRACTIONS:
        c = CONTRACTIONS[rec]
        text = text.replace(c[0], c[i])
    for row in NOUNS[rec]:
        text = text.replace("{" + row[0] + "}", row[i])
    return text


def note(rec, verdict, no_analysis):
    words = TEXTS[(rec, "words")]
    word = {"likelyai": words[0], "leansai": words[0], "likelyauthentic": words[1],
            "leansauthentic": words[1], "partialai": words[2], "inconclusive": words[3]}[verdict]
    if rec == "en":
        text = "This disclosure reflects your attestation that the content is " + word + "."
        return ("Model analysis did not complete. " + text) if no_analysis else text
    return TEXTS[(rec, 4 if no_analysis else 3)].replace("{label}", word)


def expected(case):
    language = case["language"]
    rec = record(language)
    empty = {"verdict": None, "language": language, "platforms": [], "authenticNote": None,
             "attestationNote": None}
    if case["fileType"] == "assessment":
        return dict(empty, verdict="assessment")
    analysis, kind = case["analysis"], case["kind"]
    if analysis is None and kind is None:
        return dict(empty, verdict="pending")
    declared = kind is not None
    if declared:
        verdict = {"confirm": analysis or "inconclusive", "correct_to_ai": "likelyai",
                   "correct_to_authentic": "likelyauthentic", "annotate": "partialai"}[kind]
        attestation = note(rec, verdict, analysis is None)
    else:
        verdict, attestation = analysis, None
    if verdict in ("likelyauthentic", "leansauthentic"):
        return dict(empty, verdict=verdict, attestationNote=attestation,
                    authenticNote=TEXTS[(rec, 1 if declared else 2)])
    shown = verdict if declared else "inconclusive"
    media = {"video": "video", "audio": "audio"}.get(case["fileType"], "image")
    first = {"likelyai": 13, "partialai": 17}.get(shown, 21)
    if first == 21:
        explanation = TEXTS[(rec, 27)]
    else:
        explanation = TEXTS[(rec, 26 if media == "audio" else 25)]
    explanation = fill(rec, explanation, media)
    if attestation is not None:
        explanation = attestation + " " + explanation
    items = []
    for p, name in enumerate(PLATFORMS):
        caption = fill(rec, TEXTS[(rec, first + p)], media).replace("{ref}", case["sha256"][:8])
        spoken = None
        if media == "audio" and p == 2 and first != 21:
            spoken = TEXTS[(rec, 28 if first == 13 else 29)]
        items.append({"platform": name, "captionText": caption, "characterCount": len(caption),
                      "explanation": explanation, "spoken": spoken})
    return dict(empty, verdict=verdict, platforms=items, attestationNote=attestation)


def main():
    cases = json.load(open(sys.argv[1], encoding="utf-8"))
    for case in cases:
        want = json.dumps(expected(case), ensure_ascii=False, separators=(",", ":"))
        got = case["reply"]
        if want != got:
            label = {k: v for k, v in case.items() if k != "reply"}
            sys.exit("mismatch for %s\nwant %s\ngot  %s" % (json.dumps(label), want, got))
    print(len(cases))


main()
