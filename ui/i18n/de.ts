import type { Dictionary } from './translate';

// German: addressed as "Sie", like the back end's German disclosure and report texts.
export const de = {
  app: {
    name: 'Kestrin LUMET',
    version: 'v1.1.2',
    filesStayChip: 'Ihre Dateien bleiben auf diesem Gerät',
  },
  nav: {
    calculator: 'Artikel-50-Check',
    lumetFile: 'Datei lumeten',
    records: 'Protokoll',
    setup: 'Einrichtung',
    planAndLook: 'Tarif und Darstellung',
    help: 'Hilfe',
  },
  audit: {
    export: 'Exportieren',
    onDevice: 'Auf diesem Gerät',
    tagCheckOnly: 'Nur Prüfung',
    tagPublic: 'Öffentlich',
    basisDeclared: 'Erklärung des Schlüsselinhabers',
    basisCheckOnly: 'nur KI-Prüfergebnis, keine Erklärung',
    recordsSub:
      'Jede Datei, die Sie auf diesem Gerät gelumetet haben. Hier gespeichert; öffentlich nur, wenn Sie sie veröffentlicht haben.',
    emptyTitle: 'Noch keine Analysen',
    emptyBody:
      'Legen Sie oben eine Datei ab oder machen Sie den Artikel-50-Check, um zu sehen, ob die Kennzeichnungspflicht für Ihre Arbeit wahrscheinlich gilt.',
    runCheck: 'Artikel-50-Check starten',
    analyzing: 'Wird analysiert…',
    analysisFailed: 'Analyse fehlgeschlagen ⓘ',
    assessmentSaved: 'Bewertung gespeichert',
    analysisDetails: 'Analysedetails',
    columns: { hash: 'Hash' },
    popover: {
      model: 'Modell',
      inferenceTime: 'Rechenzeit',
      duration: 'Dauer',
      windowsAnalyzed: 'Analysierte Abschnitte',
      sampleRate: 'Abtastrate',
      framesAnalyzed: 'Analysierte Frames',
    },
    hashCopyTitle: 'Zum Kopieren klicken: {hash}',
    hashCopied: 'Kopiert!',
    stampedBadge: 'C2PA-gestempelt',
    stampedPrefix: 'Gestempelt:',
    attestationPrefix: 'Erklärung:',
  },
  filter: {
    placeholder: 'Nach Dateiname filtern…',
    sortNewest: 'Neueste zuerst',
    sortOldest: 'Älteste zuerst',
    sortAiHigh: 'Höchste KI-Wahrscheinlichkeit zuerst',
  },
  verdict: {
    likelyAi: 'Wahrscheinlich KI',
    leansAi: 'Tendenz zu KI',
    inconclusive: 'Nicht eindeutig',
    leansAuthentic: 'Tendenz zu authentisch',
    likelyAuthentic: 'Wahrscheinlich authentisch',
    partialAi: 'Teilweise KI',
  },
  dropzone: {
    computing: 'Hash wird berechnet…',
    dropToScan: 'Zum Analysieren ablegen',
    defaultError: 'Die Datei konnte nicht verarbeitet werden. Prüfen Sie, ob ihr Dateityp unterstützt wird.',
    dragPrompt: 'Datei hierher ziehen oder klicken, um eine auszuwählen',
    dropPromptSlim: 'Datei hier ablegen oder klicken, um eine auszuwählen',
    subtitle: 'Bild, Audio oder Video – lokal verarbeitet',
  },
  calculator: {
    pickAny: 'Mehrere möglich',
    pickOne: 'Eine Antwort',
    title: 'Artikel-50-Check',
    subtitle:
      'Beantworten Sie 5 Fragen, um zu sehen, ob die Kennzeichnungspflicht nach Artikel 50 wahrscheinlich für Sie gilt. Allgemeine Information, keine Rechtsberatung.',
    progress: '{answered} von {total} Fragen beantwortet',
    readyLabel: 'Bereit zur Bewertung',
    generateButton: 'Bewertung erstellen',
    saveButton: 'Diese Bewertung speichern',
    savingButton: 'Wird gespeichert…',
    startOver: 'Neu beginnen',
    level: {
      full: 'Kennzeichnungspflicht gilt wahrscheinlich',
      partial: 'Kann gelten',
      preventive: 'Gilt derzeit wahrscheinlich nicht',
      none: 'Gilt wahrscheinlich nicht',
    },
    q: {
      contentType: {
        text: 'Welche Art von Inhalten veröffentlichen Sie?',
        opt: {
          photography: { label: 'Fotografie' },
          video: { label: 'Video' },
          audio: { label: 'Audio' },
          mixed: { label: 'Gemischte Medien' },
          other: { label: 'Sonstiges' },
        },
      },
      audienceLocation: {
        text: 'Wo befindet sich Ihr Publikum hauptsächlich?',
        opt: {
          eu: { label: 'In der Europäischen Union' },
          global: { label: 'Außerhalb der EU, aber mit weltweiter Veröffentlichung' },
          outside: { label: 'Überwiegend außerhalb der EU' },
          unsure: { label: 'Weiß ich nicht' },
        },
      },
      aiTools: {
        text: 'Nutzen Sie KI-Werkzeuge bei Ihrer Arbeit?',
        opt: {
          generative: { label: 'Generative KI', sublabel: 'Midjourney, DALL·E, Stable Diffusion' },
          voice: { label: 'Stimmklonen', sublabel: 'KI-Sprachsynthese' },
          video: { label: 'Videogenerierung', sublabel: 'Sora, Runway' },
          editing: { label: 'KI-Bearbeitung', sublabel: 'Photoshop-Füllung, Lightroom-Entrauschen' },
          none: { label: 'Ich nutze keine KI-Werkzeuge' },
        },
      },
      professionalContext: {
        text: 'In welchem beruflichen Rahmen arbeiten Sie?',
        opt: {
          working: { label: 'Beruflich kreativ tätig' },
          hobbyist: { label: 'Hobby, aber öffentlich veröffentlicht' },
          brand: { label: 'Marke oder Agentur' },
          newsroom: { label: 'Redaktion' },
          other: { label: 'Anderer beruflicher Rahmen' },
        },
      },
      publishingVolume: {
        text: 'Ungefähre Zahl der Veröffentlichungen pro Monat',
        opt: {
          under10: { label: 'Weniger als 10 Beiträge' },
          '10-50': { label: '10–50 Beiträge' },
          '50-200': { label: '50–200 Beiträge' },
          '200plus': { label: 'Über 200 Beiträge' },
        },
      },
    },
  },
  common: {
    dismiss: 'Abbrechen',
    close: 'Schließen',
    confirm: 'Bestätigen',
    mediaFiles: 'Mediendateien',
  },
  settings: {
    sub: 'Ihr Tarif, die Darstellung der App und was sie auf diesem Gerät speichert.',
    language: {
      label: 'Sprache',
      referenceNote:
        'Englisch ist die maßgebliche Sprache. Diese Übersetzung dient nur zur Orientierung und wurde nicht von Muttersprachlern geprüft.',
    },
    look: {
      label: 'Darstellung',
      night: 'Nacht',
      day: 'Tag',
      midnight: 'Mitternacht',
    },
    about: {
      title: 'Über',
      version: 'Version',
      licences: 'Lizenzen',
      licencesSource: 'Quelle dieser Version:',
      licencesAuthors: 'Autoren:',
    },
    stats: { title: 'Nutzungsstatistik', totalScans: 'Analysen insgesamt' },
    updates: {
      title: 'Updates',
      checkOnLaunch: 'Beim Start nach Updates suchen',
      lastChecked: 'Letzte Suche',
      lastCheckedNever: 'Nie',
      checkNow: 'Jetzt suchen',
      checking: 'Wird gesucht…',
      upToDate: 'Kestrin LUMET ist auf dem neuesten Stand.',
      checkFailed: 'Die Suche nach Updates ist fehlgeschlagen. Prüfen Sie Ihre Internetverbindung.',
    },
  },
  updater: {
    dialogTitle: 'Update verfügbar',
    dialogBody: 'Kestrin LUMET {version} ist bereit zur Installation.',
    updateNow: 'Jetzt aktualisieren',
    later: 'Später',
  },
  disclosure: {
    title: 'Offenlegung',
    notApplicable: 'Für diesen Eintrag wird kein Text vorgeschlagen.',
    viewAssessment: 'Bewertung ansehen',
    copy: 'Kopieren',
    copied: 'Kopiert',
    charCount: '{count} Zeichen',
    sayAtStart: 'Sagen Sie das zu Beginn',
    whyLabel: 'Warum diese Offenlegung?',
    close: 'Schließen',
    platforms: {
      instagram: 'Instagram',
      youtube: 'YouTube',
      podcast: 'Podcast',
      elsewhere: 'Überall sonst',
    },
    analysisPending:
      'Die Analyse läuft noch. Die Offenlegungstexte stehen bereit, sobald sie abgeschlossen ist.',
    platform: 'Plattform',
    generating: 'Offenlegungstexte werden erstellt…',
  },
  identity: {
    modalTitle: 'Erstellen Sie Ihre kryptografische Identität',
    modalBody:
      'Kestrin signiert Ihre Erklärungen, Stempel und Berichte mit einem kryptografischen Schlüssel. Daran ist zu erkennen, dass sie mit Ihrem Schlüssel erstellt und seitdem nicht verändert wurden. Der geheime Schlüssel liegt nur auf diesem Gerät – er wird nie übertragen.',
    modalWarning:
      'Die Wiederherstellungsphrase aus 12 Wörtern unten ist die einzige Möglichkeit, Ihren Schlüssel wiederherzustellen, wenn dieses Gerät verloren geht. Schreiben Sie sie auf und bewahren Sie sie an einem sicheren Ort auf.',
    generateButton: 'Identität erstellen',
    phraseHeading: 'Ihre Wiederherstellungsphrase',
    publicKeyHeading: 'Ihr öffentlicher Schlüssel',
    copyAllWords: 'Alle Wörter kopieren',
    checkboxLabel: 'Ich habe diese Wiederherstellungsphrase aufgeschrieben und sicher aufbewahrt',
    continueButton: 'Weiter',
    showPhraseButton: 'Wiederherstellungsphrase anzeigen',
    showPhraseConfirm: 'Sind Sie an einem vertrauenswürdigen Gerät? Die Phrase bleibt sichtbar, bis Sie sie ausblenden.',
    hideNowButton: 'Jetzt ausblenden',
    autoHideTimer: 'Wird in {seconds} s ausgeblendet',
    noIdentityYet:
      'Noch keine Identität erstellt. Sie werden gebeten, Ihre kryptografische Identität zu erstellen, wenn Sie zum ersten Mal eine Erklärung abgeben, einen PDF-Bericht erstellen oder eine Datei stempeln.',
    recoveryPhraseSection: 'Wiederherstellungsphrase',
    recoveryPhraseNote:
      'Ihre Wiederherstellungsphrase wurde festgelegt, als Sie Ihre kryptografische Identität erstellt haben. Zeigen Sie sie nur an einem vertrauenswürdigen Gerät an.',
    generatingKeypair: 'Schlüsselpaar wird erzeugt…',
  },
  stamping: {
    buttonLabel: 'Diese Datei stempeln',
    generatingCertificate: 'Ihre Identität wird vorbereitet…',
    stampingInProgress: 'Wird gestempelt…',
    resultTitle: 'Datei gestempelt',
    resultBody: 'Die gestempelte Kopie wurde als {filename} im selben Ordner gespeichert.',
    revealInFolder: 'Im Ordner anzeigen',
    errorBodyGeneric: 'Die Datei konnte nicht gestempelt werden. {reason}',
    whatIsStamping: 'Was ist Stempeln?',
    whatIsStampingBody:
      'Beim Stempeln wird neben dem Original eine Kopie der Datei gespeichert, die signierte Inhaltsnachweise (ein C2PA-Manifest) enthält. Sie halten Ihre Erklärung fest – oder das KI-Prüfergebnis, falls es keine gibt – und sind mit Ihrer Identität signiert. Die Originaldatei wird nicht verändert.',
    stampedEntry: 'Gestempelte Datei',
    stampedEntryBody: 'In eine gestempelte Kopie dieser Datei wurde ein C2PA-Manifest eingebettet.',
  },
  attestation: {
    prompt: 'Stimmt dieses Ergebnis? Sie wissen, wie die Datei entstanden ist; die Prüfung weiß es nicht.',
    openButton: 'Ergebnis bestätigen oder korrigieren',
    flowTitle: 'Ergebnis bestätigen oder korrigieren',
    modelSaysLabel: 'KI-Prüfergebnis',
    optionConfirm: 'Dieses Ergebnis ist richtig',
    optionCorrectToAi: 'Das ist in Wirklichkeit KI-generiert',
    optionCorrectToAuthentic: 'Das ist in Wirklichkeit authentisch',
    optionAnnotate: 'Das ist teilweise KI',
    reasonLabelOptional: 'Optional: Notieren Sie den Grund für Ihre Unterlagen. Bleiben Sie sachlich.',
    reasonLabelRequired: 'Bitte notieren Sie für Ihre Unterlagen, was KI ist und was nicht.',
    signSaveButton: 'Signieren und speichern',
    savedConfirm: 'Erklärung gespeichert und signiert',
    reStampPrompt: 'Diese Datei wurde bereits gestempelt. Neu stempeln, um Ihre Erklärung aufzunehmen?',
    reStampButton: 'Neu stempeln',
    reStampDismiss: 'Nicht jetzt',
    yourAttestationLabel: 'Ihre Erklärung',
    authoritativeNote: 'Der Eintrag stützt sich auf Ihre eigene Erklärung.',
    whyAttest: 'Warum ist das wichtig?',
    whyAttestBody:
      'Die KI-Prüfung ist nur ein Hinweis und kann sich irren. Ihre signierte Erklärung, wie die Datei entstanden ist, ist die Grundlage des Eintrags, und der Offenlegungstext beruht auf ihr.',
    modelTitle: 'KI-Prüfung: {verdict}',
    saving: 'Wird signiert und gespeichert…',
  },
  reports: {
    generatePdfButton: 'PDF-Bericht erstellen',
    generatingState: 'Wird erstellt…',
    successToast: 'Bericht im Ordner „Downloads“ gespeichert',
    rangeReportHeading: 'Bericht über einen Zeitraum erstellen',
    fromDate: 'Von',
    toDate: 'Bis',
    typeFilter: 'Eintragsart',
    typeFilterAll: 'Alle Einträge',
    typeFilterImages: 'Nur Bilder',
    typeFilterAudio: 'Nur Audio',
    typeFilterVideo: 'Nur Video',
    typeFilterAssessments: 'Nur Selbstbewertungen',
    generateRangeButton: 'Bericht erstellen',
  },
  onboarding: {
    welcome: {
      body:
        'Kestrin LUMET hilft Ihnen, KI-Offenlegungen nach Artikel 50 der KI-Verordnung der EU vorzubereiten: Inhalte prüfen, erklären, wie sie entstanden sind, und einen signierten Nachweis Ihrer Erklärungen führen.',
      startTour: 'Kurze Tour starten',
      skip: 'Überspringen – ich sehe mich selbst um',
    },
    tour: {
      skipTour: 'Tour überspringen',
      back: 'Zurück',
      next: 'Weiter',
      getStarted: 'Los geht’s',
      stepOf: '{step} von {total}',
      step1: {
        title: 'Was Kestrin LUMET macht',
        body:
          'Artikel 50 der KI-Verordnung der EU verpflichtet Menschen, die beruflich veröffentlichen, Deepfakes zu kennzeichnen: realistische, mit KI erstellte oder bearbeitete Inhalte, die für echt gehalten werden könnten. LUMET hilft Ihnen, Dateien zu prüfen, Ihre Erklärung festzuhalten und die Kennzeichnung zu entwerfen – alles auf Ihrem Gerät.',
      },
      step2: {
        title: 'Hier beginnen',
        body:
          'Legen Sie eine Datei ab, und LUMET führt Sie Schritt für Schritt durch: die KI-Prüfung, Ihre eigene Erklärung, einen Entwurf des Kennzeichnungstexts und einen optionalen Stempel.',
      },
      step3: {
        title: 'Ihr Protokoll',
        body:
          'Jede Datei, die Sie prüfen, wird hier mit einem Hash erfasst. Spätere Änderungen an einem Eintrag lassen sich erkennen. Sie können das Protokoll lesen und durchsuchen.',
      },
      step4: {
        title: 'Unsicher, was für Sie gilt?',
        body:
          'Der Artikel-50-Check stellt fünf Fragen und sagt Ihnen in einfachen Worten, ob die Kennzeichnungspflicht für Ihre Art von Arbeit wahrscheinlich gilt.',
      },
      step5: {
        title: 'Einstellungen, Identität und Hilfe',
        body:
          'Sprache, PDF-Berichte und Ihre Wiederherstellungsphrase finden Sie in den Einstellungen. Wenn Sie zum ersten Mal etwas signieren (eine Erklärung, einen PDF-Bericht oder einen Stempel), erstellen Sie eine Signaturidentität, die nur auf diesem Gerät liegt. Sie können diese Tour jederzeit in den Einstellungen erneut starten.',
      },
      step6: { title: 'Alles bereit.', body: 'Legen Sie eine Datei ab, wann immer Sie möchten.' },
    },
    settings: {
      sectionTitle: 'Einführung',
      replayTour: 'Tour erneut starten',
      resetOnboarding: 'Einführung zurücksetzen',
      resetConfirm:
        'Damit werden der Willkommensbildschirm und die Tipps beim nächsten Besuch jedes Bereichs wieder angezeigt.',
      resetConfirmButton: 'Zurücksetzen',
    },
  },
  hint: {
    reliabilityLink: 'Wie zuverlässig ist diese Prüfung?',
    gotIt: 'Verstanden',
    calculator: {
      body:
        'Der Artikel-50-Check stellt fünf Fragen und sagt Ihnen in einfachen Worten, ob die Kennzeichnungspflicht für Ihre Art von Arbeit wahrscheinlich gilt.',
    },
  },
  helpCenter: {
    title: 'Hilfe-Center',
    searchPlaceholder: 'Suchen…',
    back: 'Zurück',
    openHelpCenterDesc: 'Hilfeartikel und die Artikel-50-Referenz ansehen.',
    noArticle: 'Wählen Sie in der Seitenleiste ein Thema aus.',
    learnMore: 'Mehr erfahren →',
    searchNoResults:
      'Keine Ergebnisse für „{query}“ – versuchen Sie einen anderen Begriff oder sehen Sie sich die Themen links an.',
    sections: { help: 'Hilfeartikel', article50: 'Artikel-50-Referenz' },
  },
  workflow: {
    differentFile: 'Andere Datei verwenden',
    backToDrop: 'Zurück',
    analyzeNoModel:
      'Die KI-Prüfung ist auf diesem Gerät noch nicht eingerichtet, daher wurde diese Datei nicht analysiert. Sie können trotzdem Ihre Erklärung abgeben oder eine andere Datei verwenden.',
    startFailed: 'Diese Datei konnte nicht geöffnet werden. Bitte wählen Sie eine andere.',
    stampUnsupported:
      'Dieser Dateityp kann noch keinen Stempel tragen. JPG, PNG, MP3, WAV, M4A und MP4 können es. Die Originaldatei bleibt unverändert.',
    crashTitle: 'Auf diesem Bildschirm ist etwas schiefgegangen',
    crashBody: 'Ihre Einträge sind sicher. Gehen Sie zurück zum Anfang und versuchen Sie es erneut.',
    crashBack: 'Zurück zum Anfang',
    checkIsHint: 'Die Prüfung ist ein Hinweis. Maßgeblich für den Eintrag ist Ihre Erklärung.',
    classAi: 'KI-generiert',
    classAuthentic: 'authentisch',
    classInconclusive: 'nicht entschieden',
    classPartly: 'teilweise KI',
    recordSaysConfirm: 'Im Eintrag steht: {what}, von Ihnen bestätigt',
    recordSaysAi: 'Im Eintrag steht: KI-generiert, von Ihnen erklärt',
    recordSaysAuthentic: 'Im Eintrag steht: authentisch, von Ihnen erklärt',
    recordSaysPartly: 'Im Eintrag steht: teilweise KI, von Ihnen erklärt',
    readyLumetedA: 'Gelumetet.',
    readyLumetedB: 'Ihr Eintrag ist bereit.',
    analyzeLabel: 'KI-Prüfung · auf diesem Gerät',
    dropTitleA: 'Ziehen Sie eine Datei',
    dropTitleB: 'in dieses Fenster.',
    dropOr: 'Oder ',
    dropLink: 'wählen Sie eine Datei aus',
    dropStays: '. Sie bleibt auf diesem Gerät.',
    kindPhoto: 'Foto',
    kindVideo: 'Video',
    kindAudio: 'Audio',
    stepAnalyze: 'Analysieren',
    stepConfirm: 'Bestätigen',
    stepDisclose: 'Offenlegen',
    stepStamp: 'Stempeln',
    stepReady: 'Fertig',
    analyzeInProgress: 'Wird analysiert…',
    analyzeFailed: 'Die KI-Prüfung wurde nicht abgeschlossen. Sie können trotzdem Ihre Erklärung abgeben.',
    attestAnyway: 'Trotzdem erklären',
    confirmHeading: 'Stimmt das?',
    confirmSubtitle: 'Der Eintrag stützt sich auf Ihre eigene Erklärung.',
    confirmButton: 'Bestätigen',
    optionCorrectToAi: 'Das ist in Wirklichkeit KI-generiert',
    optionCorrectToAuthentic: 'Das ist in Wirklichkeit authentisch',
    optionAnnotate: 'Das ist teilweise KI',
    reasonOptional: 'Optional: Notieren Sie den Grund für Ihre Unterlagen. Bleiben Sie sachlich.',
    reasonRequired: 'Bitte notieren Sie für Ihre Unterlagen, was KI ist und was nicht.',
    signing: 'Wird signiert…',
    discloseNext: 'Weiter',
    noDisclosureNeeded: 'Für diesen Eintrag wird kein Text vorgeschlagen.',
    noDisclosureNote:
      'Sie haben erklärt, dass dieser Inhalt nicht KI-generiert ist. Auf dieser Grundlage greift die Offenlegungspflicht nach Artikel 50 in der Regel nicht. Die KI-Prüfung ist nur ein Hinweis und kann nicht bestätigen, dass eine Datei authentisch ist. Sie können einen Herkunftsstempel hinzufügen, um Ihre Erklärung festzuhalten.',
    stampHeading: 'Diese Datei stempeln',
    stampSubtitle: 'Betten Sie einen signierten Herkunftsnachweis in eine Kopie der Datei ein. Optional.',
    stampButton: 'Diese Datei stempeln',
    stampSkip: 'Stempeln überspringen',
    stampSkipNote: 'Ohne Stempel trägt die Datei kein eingebettetes Herkunftsmanifest.',
    stampInProgress: 'Wird gestempelt…',
    stampFailed: 'Stempeln fehlgeschlagen.',
    stampRetry: 'Erneut versuchen',
    stampSkipAnyway: 'Stempeln überspringen',
    readyTitle: 'Fertig. Bringen Sie die Kennzeichnung dort an, wo Ihr Publikum sie sieht oder hört.',
    readyStampedFile: 'Gestempelte Datei',
    readyNoStamp: 'Datei nicht gestempelt',
    readyCaption: 'Hinweistext zur Offenlegung',
    readyAuditRef: 'Referenz des Eintrags',
    copyCaption: 'Hinweistext kopieren',
    captionCopied: 'Kopiert',
    sumDeclaration: 'Ihre Erklärung',
    sumDeclared: '{what}, von Ihnen erklärt',
    sumNoDeclaration: 'Keine Erklärung: Der Eintrag enthält nur das KI-Prüfergebnis',
    sumFingerprint: 'Fingerabdruck',
    sumTime: 'Zeitpunkt',
    sumPublicKey: 'Ihr öffentlicher Schlüssel',
    sumKeyLater: 'Wird beim Stempeln erstellt',
    showInFolder: 'Im Ordner anzeigen',
    copyShort: 'Kopieren',
    optionalLabel: 'Optional',
    lumetAnother: 'Weitere Datei lumeten',
    discloseWhere: 'Wo veröffentlichen Sie es?',
    discloseWhereSub: 'LUMET schreibt den passenden Hinweistext für diesen Ort. Kopieren Sie ihn in Ihren Beitrag.',
    queueNext: 'Nächste Datei',
    queueRemaining: 'Datei übrig',
    queueRemainingPlural: 'Dateien übrig',
    attestIncomplete: 'Analyse nicht abgeschlossen',
    caption: 'Hinweistext',
    stampSkipped: 'Das Stempeln wurde übersprungen. Die Originaldatei bleibt unverändert.',
    heroStarting: 'Wird gestartet…',
  },
  handle: {
    sectionTitle: 'Öffentliches Handle',
    notClaimedBody:
      'Sichern Sie sich ein Handle, damit Ihre veröffentlichten Verifizierungseinträge ein öffentliches Zuhause unter einer festen URL haben. Das ist optional – Ihre Einträge bleiben auch ohne Handle einzeln überprüfbar.',
    claimButton: 'Handle sichern',
    dialogTitle: 'Öffentliches Handle sichern',
    explanation:
      'Mit einem Handle entsteht eine öffentliche URL, unter der Ihre veröffentlichten Verifizierungseinträge zu finden sind. Das Handle ist an Ihre kryptografische Identität gebunden – an denselben Schlüssel, der Ihre Einträge signiert. Das ist optional. Sie können Kestrin ohne Handle nutzen, und Ihre Einträge bleiben einzeln überprüfbar.',
    inputLabel: 'Handle wählen',
    inputPlaceholder: 'ihr-handle',
    hintTooShort: 'Mindestens 3 Zeichen',
    hintTooLong: 'Höchstens 30 Zeichen',
    hintInvalidStart: 'Muss mit einem Kleinbuchstaben beginnen',
    hintInvalidChars: 'Nur Kleinbuchstaben, Ziffern und Bindestriche',
    hintConsecutiveHyphens: 'Keine aufeinanderfolgenden Bindestriche',
    hintValid: 'Sieht gut aus',
    submitButton: 'Dieses Handle sichern',
    claiming: 'Wird gesichert…',
    successTitle: 'Handle gesichert',
    successUrl: 'Ihr Profil:',
    openProfile: 'Profil öffnen',
    alreadyClaimedTitle: 'Handle gesichert',
    errorTaken: 'Dieses Handle gehört bereits zu einem anderen Schlüssel.',
    errorKeyHasHandle: 'Ihr Schlüssel hat bereits ein Handle. Jeder Schlüssel kann nur ein Handle haben.',
    errorReserved: 'Dieses Handle ist reserviert und kann nicht vergeben werden.',
    errorMalformed: 'Dieses Handle hat kein gültiges Format.',
    errorSigInvalid: 'Die Signaturprüfung ist fehlgeschlagen. Bitte versuchen Sie es erneut.',
    errorNetwork:
      'Das Verifizierungsnetzwerk ist nicht erreichbar. Prüfen Sie Ihre Internetverbindung und versuchen Sie es erneut.',
  },
  publish: {
    buttonLabel: 'Im Verifizierungsnetzwerk veröffentlichen',
    buttonShort: 'Eintrag veröffentlichen',
    consentTitle: 'Eintrag veröffentlichen',
    consentBody:
      'Dieser Eintrag wird öffentlich. Er enthält den Fingerabdruck der Datei, Ihre Erklärung, den Zeitpunkt und Ihren öffentlichen Schlüssel, aber nicht die Datei. Sie können uns später bitten, ihn zu entfernen; Kopien, die andere gespeichert haben, bleiben bei ihnen.',
    consentPoint1: 'Ihre Datei wird NICHT hochgeladen',
    consentPoint2: 'Ihre Datei verlässt nie Ihr Gerät',
    consentPoint3: 'Jeder mit dem Link kann diesen Eintrag prüfen',
    publishButton: 'Eintrag veröffentlichen',
    cancelButton: 'Nicht jetzt',
    pending: 'Wird veröffentlicht…',
    successId: 'Verifizierungs-ID',
    successUrlNote: 'Ihre Verifizierungsseite geht mit dem Start der Website online.',
    alreadyPublished: 'Dieser Eintrag ist bereits im Verifizierungsnetzwerk veröffentlicht.',
    errorNetwork:
      'Das Verifizierungsnetzwerk ist nicht erreichbar. Prüfen Sie Ihre Internetverbindung und versuchen Sie es erneut.',
    errorRejected:
      'Das Netzwerk hat diesen Eintrag abgelehnt. Die Datei muss vor dem Veröffentlichen analysiert worden sein.',
  },
  setup: {
    title: 'KI-Prüfung einrichten',
    intro:
      'Die KI-Prüfung braucht einige Komponenten: KI-Modelle und ein kleines Medienwerkzeug. LUMET lädt sie einmalig von unserem Download-Server herunter. Es sind freie, offene Komponenten anderer Autoren unter deren eigenen Lizenzen. Danach läuft die Prüfung offline. Ihre Dateien werden nirgendwohin gesendet; nur die Download-Anfrage verlässt dieses Gerät.',
    button: 'KI-Prüfung einrichten: einmaliger kostenloser Download, bis zu etwa {size}',
    diskFree: '{free} frei auf diesem Laufwerk',
    item: {
      image: 'Bildanalyse',
      audio: 'Audioanalyse',
      ffmpeg: 'Audio- und Videounterstützung',
    },
    progressOf: '{done} von {total}',
    verifying: 'Datei wird geprüft…',
    extracting: 'Wird entpackt…',
    itemDone: 'Bereit',
    itemFailed: 'Fehlgeschlagen',
    waiting: 'Wartet',
    cancel: 'Abbrechen',
    cancelled: 'Download pausiert. {done} bereits gespeichert.',
    resume: 'Download fortsetzen ({done} bereits gespeichert)',
    retry: 'Erneut versuchen',
    restart: 'Neu beginnen',
    done: 'Die KI-Prüfung ist bereit.',
    doneInline: 'Die KI-Prüfung ist bereit. Legen Sie Ihre Datei erneut ab, um sie zu analysieren.',
    error: {
      diskFull:
        'Nicht genug freier Speicherplatz: {needed} benötigt, {free} frei. Geben Sie Speicherplatz frei und versuchen Sie es erneut.',
      http: 'Der Download-Server hat mit einem Fehler geantwortet ({code}). Bitte versuchen Sie es später erneut.',
      network:
        'Der Download wurde unterbrochen. Was bereits heruntergeladen wurde, bleibt erhalten, sodass er dort weitermachen kann, wo er aufgehört hat.',
      'hash-mismatch':
        'Eine heruntergeladene Datei hat ihre Sicherheitsprüfung nicht bestanden und wurde gelöscht. Bitte beginnen Sie neu.',
      'no-digest':
        'Diese Version von LUMET kann eine Komponente noch nicht vor der Installation prüfen, deshalb wurde nichts heruntergeladen. Ein späteres Update macht den Download möglich.',
      extract: 'Die Werkzeuge konnten nicht entpackt werden. Bitte beginnen Sie neu.',
      io: 'Eine Datei konnte nicht gespeichert werden. Prüfen Sie den freien Speicherplatz und versuchen Sie es erneut.',
    },
    settings: {
      title: 'KI-Prüfung',
      ready: 'Bereit (Bild, Audio und Video)',
      partial: 'Teilweise eingerichtet',
      missing: 'Noch nicht eingerichtet',
      setupNow: 'Jetzt einrichten',
    },
  },
  error: {
    noModel:
      'Die KI-Prüfung ist auf diesem Gerät noch nicht eingerichtet. Verwenden Sie „KI-Prüfung einrichten“ auf dem Startbildschirm oder in den Einstellungen.',
    noFfmpeg:
      'Die Audio- und Videounterstützung ist noch nicht installiert. Verwenden Sie „KI-Prüfung einrichten“ auf dem Startbildschirm oder in den Einstellungen.',
    io: 'Eine Datei konnte nicht gelesen oder geschrieben werden. ({detail})',
    databaseRecords: 'Ihre Einträge auf diesem Gerät haben ein Problem gemeldet. ({detail})',
    fileNotFound: 'Datei nicht gefunden: {detail}',
    invalidFileType: 'Dieser Dateityp wird nicht unterstützt: {detail}',
    chainBrokenRecords:
      'Ihre Einträge haben die Integritätsprüfung nicht bestanden (Eintrag {detail}). Sie wurden möglicherweise verändert.',
    analysisFailed: 'Die Analyse konnte nicht abgeschlossen werden. ({detail})',
    network: 'Das Netzwerk war nicht erreichbar. ({detail})',
    internal: 'Ein interner Fehler ist aufgetreten. ({detail})',
  },
  assessment: {
    p1None:
      'Nach Ihren Antworten gilt Artikel 50 für Ihre Arbeit wahrscheinlich nicht: Sie nutzen für Ihre Inhalte keine KI-Werkzeuge, und Ihr Publikum ist außerhalb der EU. Wenn sich eines davon ändert, machen Sie den Check erneut.',
    p1Preventive:
      'Nach Ihren Antworten gilt Artikel 50 für Ihre Arbeit derzeit wahrscheinlich nicht, weil Sie keine KI-Werkzeuge nutzen, um zu erzeugen oder zu verändern, was Ihre Inhalte zeigen. Übliche Bearbeitungshilfen wie Rauschminderung, Farbkorrektur oder Schärfen lösen die Pflicht nicht aus. Wenn Sie beginnen, Inhalte mit KI zu erzeugen oder darin mit KI etwas hinzuzufügen, zu entfernen oder zu ersetzen, machen Sie den Check erneut.',
    p1Full:
      'Nach Ihren Antworten gilt die Kennzeichnungspflicht nach Artikel 50 wahrscheinlich für einen Teil Ihrer Arbeit. Sie umfasst realistische, mit KI erstellte oder bearbeitete Bilder, Audio- und Videoinhalte, die man für echt halten könnte (Deepfakes), und mit KI geschriebene Texte, die die Öffentlichkeit über Angelegenheiten von öffentlichem Interesse informieren. Sie gilt seit dem 2. August 2026. Sie umfasst nicht jede Nutzung von KI: Übliche Bearbeitung und eindeutig unwirkliche Inhalte fallen nicht darunter.',
    p1Partial:
      'Nach Ihren Antworten kann Artikel 50 gelten. Er gilt, wenn Ihre mit KI erstellten Inhalte in der EU verwendet werden, auch wenn Sie Ihren Sitz anderswo haben. Wenn Ihre Arbeit nicht auf die EU ausgerichtet ist und dort selten gesehen wird, ist das praktische Risiko gering; wächst Ihr Publikum in der EU, machen Sie den Check erneut.',
    p1Unsure:
      'Sie wissen nicht genau, wo Ihr Publikum ist. Artikel 50 gilt, wenn KI-Ausgaben in der EU verwendet werden. Die meisten großen Plattformen zeigen Inhalte auch Nutzern in der EU. Wenn Sie beruflich realistische, mit KI erstellte Inhalte veröffentlichen, ist es daher sinnvoll, sie zu kennzeichnen.',
    itemsIntro: 'Was das für Sie bedeutet:',
    itemLabelling:
      'realistische, mit KI erstellte oder bearbeitete Bilder, Audio- und Videoinhalte so kennzeichnen, dass man die Kennzeichnung auf den ersten Blick bemerkt',
    itemVoice:
      'zu Beginn der Aufnahme sagen, wenn eine Stimme geklont oder synthetisch ist und für eine reale Person gehalten werden könnte',
    itemVideo:
      'die Kennzeichnung zu Beginn eines mit KI erstellten oder bearbeiteten Videos zeigen, das für echt gehalten werden könnte, und sie in langen Videos wiederholen',
    itemEditing:
      'ein Bild oder eine Aufnahme kennzeichnen, wenn KI darin etwas hinzugefügt, entfernt oder ersetzt hat; übliche Bearbeitung braucht keine Kennzeichnung',
    itemNewsroom:
      'mit KI geschriebene Texte kennzeichnen, die die Öffentlichkeit über Angelegenheiten von öffentlichem Interesse informieren, es sei denn, ein Mensch hat sie geprüft und jemand trägt die redaktionelle Verantwortung; ein schriftlich festgelegter redaktioneller Ablauf hilft Ihnen, das nachzuweisen',
    itemBrand:
      'realistische, mit KI erstellte Inhalte auch in der Werbung kennzeichnen; das Werberecht kann eigene Regeln hinzufügen',
    p3HighVolume:
      'Bei {volume} Beiträgen im Monat hilft eine feste Routine: Fragen Sie sich vor dem Veröffentlichen, ob KI erzeugt oder verändert hat, was der Beitrag zeigt; wenn ja, kennzeichnen Sie ihn; halten Sie es fest. LUMET führt diese Notiz und entwirft den Kennzeichnungstext. Das Gesetz verlangt eine deutliche Kennzeichnung; einen genauen Wortlaut schreibt es nicht vor.',
    p3Default:
      'Eine einfache Gewohnheit genügt: Wenn KI erzeugt oder verändert hat, was der Inhalt zeigt, kennzeichnen Sie ihn dort, wo man es bemerkt, und halten Sie es fest. LUMET kann diese Notiz für Sie führen.',
    p3PartialA:
      'Mit KI erstellte Inhalte zu kennzeichnen ist eine gute Grundregel, auch wo das Gesetz es nicht verlangt. Publikum und Plattformen erwarten es zunehmend.',
    p3PartialB:
      'Prüfen Sie, welche Ihrer Kanäle Nutzer in der EU erreichen. Wenn Sie festhalten möchten, was Sie wann gekennzeichnet haben, kann LUMET das für Sie tun.',
    p3PreventiveA:
      'Wenn Sie beginnen, mit KI Inhalte zu erzeugen oder zu verändern, was sie zeigen – etwa mit einer generativen Füllung, die Objekte hinzufügt oder entfernt –, kann die Kennzeichnungspflicht für realistische Ergebnisse gelten. KI-Rauschminderung und ähnliche übliche Bearbeitung lösen sie nicht aus.',
    p3PreventiveB:
      'LUMET kann trotzdem nützlich sein: als signierter Nachweis, wie Ihre Arbeit entstanden ist. Seine KI-Prüfung kann einen Hinweis zu Dateien geben, die Sie von anderen erhalten; sie ist nicht zuverlässig genug, um diese für unbedenklich zu erklären.',
    p3NoneA:
      'Wenn Sie beginnen, KI-Werkzeuge zu nutzen, oder Ihr Publikum künftig auch in der EU ist, machen Sie den Check erneut. Die Pflicht selbst ist einfach: realistische, mit KI erstellte Inhalte deutlich kennzeichnen.',
    p3NoneB:
      'LUMET kann trotzdem nützlich sein: als signierter Nachweis, wie Ihre Arbeit entstanden ist. Seine KI-Prüfung kann einen Hinweis zu Dateien geben, die Sie von anderen erhalten; sie ist nicht zuverlässig genug, um diese für unbedenklich zu erklären.',
    p4Full:
      'LUMET unterstützt diese Routine auf Ihrem eigenen Gerät: Es hält Ihre Erklärung zu jeder Datei fest, entwirft den Kennzeichnungstext und kann einer Kopie der Datei einen Herkunftsnachweis hinzufügen. Das Protokoll zeigt, was Sie wann erklärt haben. Die Kennzeichnung dort anzubringen, wo Ihr Publikum sie sieht, bleibt Ihr Schritt.',
    p4Other:
      'LUMET führt auf Ihrem eigenen Gerät einen signierten Nachweis, wie Ihre Arbeit entstanden ist, und gibt Ihnen eine KI-Prüfung als Hinweis. Sie können dieses Ergebnis in Ihrem Protokoll speichern.',
  },
  help: {
    legalReviewNotice:
      '**Übersetzung.** Diese Seite wurde sorgfältig übersetzt, aber nicht von einer Juristin oder einem Juristen in dieser Sprache geprüft. Weicht sie von der englischen Seite ab, ist die englische Seite maßgeblich.',
  },
} satisfies Dictionary;
